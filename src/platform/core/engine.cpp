/*
 * Runs the game: a call of step() advances the clock, takes input and host calls, steps physics,
 * runs component hooks and system phases, then removes destroyed objects and carries out a
 * requested scene load. Scene changes share one routine, which builds the new objects before it
 * unloads the old ones. A process-wide list of live engines lets other threads find the newest;
 * what they post waits in a queue until a later step. Where both mutexes are held, the one for the
 * list is taken before the one for the queue.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/scene_loader.h"

namespace te {

// Relaxed order is enough here: callers need distinct numbers, and the counter publishes no other
// data.
int engine_detail::next_system_slot() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

int engine_detail::next_state_slot() {
    static std::atomic<int> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// Engines alive in this process, oldest first; the newest is the current one. Guarded, since
// host calls arrive on other threads.
std::mutex g_engines_mutex;
// Callers hold g_engines_mutex for as long as they use the returned list.
std::vector<Engine*>& live_engines() {
    static std::vector<Engine*> engines;
    return engines;
}
}  // namespace

// ---------------------------------------------------------------- build list

BuildList BuildList::load(const std::string& content_dir) {
    const std::string path = content_dir + "/build.json";
    std::string why;
    const std::optional<std::string> text = read_text_file(path, &why);
    if (!text) throw SceneError(path + ": cannot open the build list (" + why + ")");
    Json doc = parse_scene_text(*text, path);
    BuildList list;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw SceneError(path + ": expected an object with a \"scenes\" array");
    // An entry's position in the array becomes its build index. A faulty entry fails the whole
    // load, since skipping it would shift the index of those after it.
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& e = doc["scenes"][i];
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            !e.contains("file") || !e["file"].is_string())
            throw SceneError(path + ": scene #" + std::to_string(i) +
                             " needs a \"name\" and a \"file\" text");
        list.add(e["name"].get<std::string>(), e["file"].get<std::string>());
    }
    return list;
}

void BuildList::add(std::string name, std::string file) {
    entries_.push_back({std::move(name), std::move(file)});
}

int BuildList::index_of(std::string_view name) const {
    // Where a name is repeated, the first entry wins.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

const BuildEntry* BuildList::at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- engine

std::uint64_t AllocationStats::median() const {
    std::int64_t frames = 0;
    for (std::int64_t n : frames_by_count)
        frames += n;
    std::int64_t seen = 0;
    for (size_t i = 0; i < frames_by_count.size(); ++i) {
        // Entry i counts the frames that made i allocations, so this walks up to the first count
        // that covers half of them. With 3 frames at 0 and 4 at 2, entry 0 gives 2 * 3 < 7 and
        // entry 2 gives 2 * 7 >= 7, so the median is 2. With no frames the result is 0.
        seen += frames_by_count[i];
        if (2 * seen >= frames && frames > 0) return i;
    }
    return 0;
}

// A registry passed in the config is borrowed and must outlive the engine; without one the engine
// builds its own from the config's types. The engine joins the live list before the host link is
// attached, so a call posted during the attach can already find it.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      own_registry_(config_.registry ? nullptr : std::make_unique<const Registry>(config_.types)),
      registry_(config_.registry ? config_.registry : own_registry_.get()),
      host_link_(std::move(config_.host_link)),
      scene_(std::make_unique<Scene>(*this)),
      ui_(*this) {
    if (config_.data_dir.empty()) config_.data_dir = default_data_dir();
    {
        std::lock_guard lock(g_engines_mutex);
        live_engines().push_back(this);
    }
    if (host_link_) host_link_->attach(this);
}

Engine::~Engine() {
    // The host first: its calls stop, and what it made for this engine's game goes with it.
    if (host_link_) host_link_->attach(nullptr);
    host_link_.reset();
    // Routines first: their frames may hold Refs into the scene.
    scheduler_.clear();
    // Systems hear of the unloading while the scene still exists, so they can let go of its
    // objects.
    for (auto* s : system_order_)
        s->scene_unloading();
    scene_.reset();
    // These lists hold plain pointers to systems, so they are emptied before systems_ is.
    system_order_.clear();
    round_.clear();
    for (PhaseRound& r : phase_rounds_)
        r.systems.clear();
    by_slot_.clear();
    systems_.clear();
    // Last: what the scene and the systems did as they went may still have asked for them.
    states_.clear();
    {
        // Up to this point post_to_current() can still find this engine, so calls may have been
        // queued during the teardown above.
        std::lock_guard lock(g_engines_mutex);
        std::erase(live_engines(), this);
    }
    // No more calls can arrive now; posting the ones left returned true, so say they are lost.
    std::lock_guard lock(calls_mutex_);
    if (!calls_.empty()) {
        std::string ops;
        for (size_t i = 0; i < calls_.size() && i < 5; ++i)
            ops += (i ? ", " : "") + calls_[i].op + " on '" + calls_[i].object + "'";
        if (calls_.size() > 5) ops += ", ...";
        log_warning(std::to_string(calls_.size()) + " host call" + (calls_.size() == 1 ? "" : "s") +
                    " still queued at shutdown, dropped: " + ops);
    }
}

std::string Engine::data_path(const std::string& file_name) const {
    return te::data_path(config_.data_dir, file_name);
}

// When the newest engine goes, the one made before it becomes current again. The lock covers just
// the lookup, so the caller must know that the engine outlives its use of the pointer.
Engine* Engine::current() {
    std::lock_guard lock(g_engines_mutex);
    return live_engines().empty() ? nullptr : live_engines().back();
}

bool Engine::post_to_current(std::string object_name, std::string op, std::string arg) {
    // Held while posting, so the engine cannot go away between finding it and queueing.
    std::lock_guard lock(g_engines_mutex);
    if (live_engines().empty()) return false;
    live_engines().back()->post_call(std::move(object_name), std::move(op), std::move(arg));
    // True means that the call was queued; whether an object takes it shows at delivery.
    return true;
}

Engine::PendingLoad Engine::resolve(const std::string& name) const {
    const int index = build_list_.index_of(name);
    if (index < 0) throw SceneError("scene '" + name + "' is not in the build list");
    // The last member is the progress handle; it stays null unless load_scene_async() fills it in.
    return {name, build_list_.at(index)->file, index, nullptr};
}

Engine::PendingLoad Engine::resolve(int index) const {
    const BuildEntry* e = build_list_.at(index);
    if (!e) throw SceneError("no scene at build position " + std::to_string(index));
    return {e->name, e->file, index, nullptr};
}

// A scene file parsed earlier, kept with its exact text so that a later load can tell whether the
// text has changed.
struct Engine::ParsedScene {
    std::string file, text;
    Json doc;
};

namespace {
constexpr size_t kParsedScenes = 8;
}  // namespace

void Engine::swap_scene(const PendingLoad& load) {
    const std::string path = config_.content_dir + "/" + load.file;
    std::string why;
    // The file is read again at each load and just the parsing is saved, so an edited scene file
    // takes effect the next time it is loaded.
    const std::optional<std::string> text = read_text_file(path, &why);
    if (!text) throw SceneError(path + ": cannot open scene '" + load.name + "' (" + why + ")");
    swap_scene_text(load.name, *text, path, load.index);
}

void Engine::swap_scene_text(const std::string& name, const std::string& text,
                             const std::string& file, int index) {
    // Build the new objects first: a broken file leaves the running scene untouched.
    std::shared_ptr<const ParsedScene> parsed;
    // Both name and text must match. The shared pointer keeps the document alive through this
    // load, even if a load started from a hook pushes it out of the list.
    for (const auto& p : parsed_)
        if (p->file == file && p->text == text) parsed = p;
    if (!parsed) {
        auto fresh = std::make_shared<ParsedScene>();
        fresh->doc = parse_scene_text(text, file);  // a broken one is never kept
        fresh->file = file;
        fresh->text = text;
        parsed = fresh;
        // Files other than the build list's (tests load made-up texts) come and go.
        if (parsed_.size() >= kParsedScenes) parsed_.erase(parsed_.begin());
        // New entries go to the back and the front one is dropped at eight, so the list forgets by
        // age of parsing and not by last use.
        parsed_.push_back(parsed);
    }
    const Json& doc = parsed->doc;
    // The systems a scene brings (the physics world) exist before its objects do.
    registry().make_scene_systems(*this);
    // A SceneError thrown here leaves before the old scene has been told to unload.
    auto staged = build_scene_objects(*scene_, doc, file);
    // Loops by index, since a hook may make a system: that inserts into this list and would
    // invalidate an iterator.
    for (size_t i = 0; i < system_order_.size(); ++i)
        system_order_[i]->scene_staged(staged);
    // At this call the old objects are still in the scene and the staged ones are not yet part of
    // it.
    for (size_t i = 0; i < system_order_.size(); ++i)
        system_order_[i]->scene_unloading();
    scene_->unload_all_but_kept();
    scene_->adopt(std::move(staged), name, index);
    for (size_t i = 0; i < system_order_.size(); ++i)
        system_order_[i]->scene_loaded();
    // Start-up runs before the scene's first frame, at the time of the load.
    scene_->run_pending_starts();
}

// Replaces the scene before returning and lets a SceneError through to the caller, unlike
// load_scene(), which logs it and waits for the end of the frame.
void Engine::load_scene_now(const std::string& name) {
    swap_scene(resolve(name));
}
void Engine::load_scene_now(int build_index) {
    swap_scene(resolve(build_index));
}

void Engine::load_scene_text(const std::string& name, const std::string& json_text,
                             const std::string& file, int build_index) {
    swap_scene_text(name, json_text, file, build_index);
}

void Engine::load_scene(const std::string& name) {
    try {
        // A later request replaces an earlier one. An unknown name throws before the assignment,
        // so a request already waiting stays in place.
        pending_ = resolve(name);
    } catch (const SceneError& e) {
        log_error(e.what());
    }
}

void Engine::load_scene(int build_index) {
    try {
        pending_ = resolve(build_index);
    } catch (const SceneError& e) {
        log_error(e.what());
    }
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(const std::string& name) {
    auto handle = std::make_shared<AsyncLoad>();
    try {
        pending_ = resolve(name);
    } catch (const SceneError& e) {
        log_error(e.what());
        // The caller gets a handle even on failure and can read the result from it without
        // checking for null.
        handle->failed_ = true;
        return handle;
    }
    // At least one frame, so the progress division in step() has a divisor above zero. With 4
    // frames the progress reads 0.25, 0.5, 0.75 and 1, and the swap comes at the end of the
    // fourth.
    handle->frames_total = handle->frames_left = std::max(1, config_.async_load_frames);
    pending_->async = handle;
    return handle;
}

std::shared_ptr<AsyncLoad> Engine::load_scene_async(int build_index) {
    const BuildEntry* e = build_list_.at(build_index);
    if (!e) {
        log_error("no scene at build position " + std::to_string(build_index));
        auto handle = std::make_shared<AsyncLoad>();
        handle->failed_ = true;
        return handle;
    }
    return load_scene_async(e->name);
}

// May be called from other threads: it touches just the queue, under its mutex, and leaves the
// scene to deliver_calls().
void Engine::post_call(std::string object_name, std::string op, std::string arg) {
    std::lock_guard lock(calls_mutex_);
    calls_.push_back({std::move(object_name), std::move(op), std::move(arg)});
}

bool Engine::call_now(const std::string& object_name, const std::string& op,
                      const std::string& arg) {
    SceneObject* o = scene_->find(object_name);
    if (!o) {
        log_warning("host call " + op + " dropped: no active object named '" + object_name + "'");
        return false;
    }
    // The argument goes in as a JSON string and is not parsed, so the text 5 arrives as text and
    // not as a number.
    const Json j = arg;
    std::string error;
    if (!registry().call(*o, "", op, &j, error)) {
        log_warning("host call " + op + " on '" + object_name + "' dropped: " + error);
        return false;
    }
    return true;
}

void Engine::deliver_calls() {
    std::vector<Call> calls;
    {
        std::lock_guard lock(calls_mutex_);
        // The queue is emptied in one swap and the lock released before a handler runs. A handler
        // may therefore post again without deadlock, and its call waits for the next delivery, so
        // this loop cannot feed itself.
        calls.swap(calls_);
    }
    for (auto& c : calls) {
        // The listener hears of a call before it is tried, so it also sees calls that are then
        // dropped.
        if (on_call_delivered) on_call_delivered(c.object, c.op, c.arg);
        call_now(c.object, c.op, c.arg);
    }
}

void Engine::add_system(EngineSystem* system) {
    const int order = system->order();
    // upper_bound puts a newcomer behind systems of equal order: adding order 10 to 0, 10, 20
    // places it third. Equal systems thus run in the order they were added.
    auto at = std::upper_bound(system_order_.begin(), system_order_.end(), order,
                               [](int o, const EngineSystem* s) { return o < s->order(); });
    system_order_.insert(at, system);
}

void Engine::run_systems(Phase phase) {
    // The systems as they stood when the round began: a hook may make a new system, which
    // joins from the next round on. The copy is taken again only after the list has changed,
    // and never in a round inside another, whose copy it is.
    if (round_depth_ == 0 && round_.size() != system_order_.size()) {
        round_ = system_order_;
        for (PhaseRound& r : phase_rounds_)
            r.stale = true;
    }
    // Each phase keeps its own list without the systems that rest in it, so a round does not visit
    // them just to do nothing.
    PhaseRound& in_phase = phase_rounds_[static_cast<size_t>(phase)];
    if (round_depth_ == 0 && in_phase.stale) {
        in_phase.systems.clear();
        for (EngineSystem* s : round_)
            if (!s->rests_in(phase)) in_phase.systems.push_back(s);
        in_phase.stale = false;
    }
    ++round_depth_;
    // Lowers the depth on every way out. If a hook threw and the depth stayed up, the lists would
    // not be remade again.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{round_depth_};
    // Remade only outside a round, so a round inside this one walks the same list.
    const std::vector<EngineSystem*>& systems = in_phase.systems;
    const size_t count = systems.size();
    for (size_t i = 0; i < count; ++i) {
        EngineSystem* s = systems[i];
        switch (phase) {
            case Phase::input:
                s->input();
                break;
            case Phase::host_calls:
                s->host_calls();
                break;
            case Phase::physics_step:
                // Systems get the fixed step length here, not the length of the frame.
                s->physics_step(time_.fixed_delta_);
                break;
            case Phase::frame:
                s->frame();
                break;
            case Phase::routines:
                s->routines();
                break;
            case Phase::late_frame:
                s->late_frame();
                break;
            case Phase::render:
                s->render();
                break;
            case Phase::audio:
                s->audio();
                break;
        }
        // A system that rests after its hook marks the list for remaking, which drops it from the
        // next outer round. The list itself must not change here, as this loop is walking it.
        if (s->rests_in(phase)) in_phase.stale = true;
    }
}

void Engine::physics_tick() {
    time_.in_fixed_step_ = true;
    // Components go first, so what they set in their physics hooks is in place when the systems
    // take the same step.
    scene_->run_hook(hook_physics_step);
    run_systems(Phase::physics_step);
    time_.in_fixed_step_ = false;
}

void Engine::step(float dt) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const Clock::time_point frame_start = Clock::now();
    const std::uint64_t allocations_before =
        config_.heap_allocations ? config_.heap_allocations() : 0;
    // A negative frame time counts as zero, so the clocks do not run backwards on its account.
    if (dt < 0) dt = 0;
    time_.unscaled_delta_ = dt;
    time_.delta_ = dt * time_.scale_;
    time_.unscaled_time_ += dt;
    time_.time_ += time_.delta_;
    ++time_.frame_;
    // The scheduler learns the new time before the first hook of the frame, as hooks may start
    // routines well ahead of its own tick below.
    scheduler_.set_clock(time_.time_, time_.unscaled_time_, time_.frame_);

    // input
    input_.begin_frame();
    run_systems(Phase::input);

    // host calls
    deliver_calls();
    run_systems(Phase::host_calls);
    // Input and host calls may have made objects; they start before physics and the frame hooks
    // see them.
    scene_->run_pending_starts();

    // physics in whole fixed steps; a slow frame cannot spiral
    const Clock::time_point physics_start = Clock::now();
    time_.fixed_accumulator_ += time_.delta_;
    int steps = 0;
    // The small allowance lets a step run when rounding leaves the sum a hair short. With a fixed
    // step of 0.02 and a frame of 0.05, two steps run and 0.01 is carried to the next frame.
    while (time_.fixed_accumulator_ + 1e-9 >= time_.fixed_delta_ &&
           steps < Time::kMaxStepsPerFrame) {
        time_.fixed_accumulator_ -= time_.fixed_delta_;
        physics_tick();
        ++steps;
    }
    // At the step limit with more than one step still owed, the debt is dropped and the simulation
    // falls behind the clock. Carried over, it would make the next frame slow as well.
    if (steps == Time::kMaxStepsPerFrame && time_.fixed_accumulator_ > time_.fixed_delta_)
        time_.fixed_accumulator_ = 0;
    FrameCost cost;
    cost.physics = seconds(Clock::now() - physics_start);

    // frame update
    scene_->run_pending_starts();
    scene_->run_hook(hook_frame);
    run_systems(Phase::frame);

    // repeating calls and routines
    scheduler_.tick(time_.time_, time_.unscaled_time_, time_.frame_);
    run_systems(Phase::routines);

    // cameras and minimap
    scene_->run_hook(hook_late_frame);
    run_systems(Phase::late_frame);

    // drawing, then sound
    if (!config_.headless) {
        const Clock::time_point render_start = Clock::now();
        run_systems(Phase::render);
        cost.render = seconds(Clock::now() - render_start);
    }
    // Sound runs in headless mode as well; just drawing is left out.
    run_systems(Phase::audio);

    // End of frame: removals, then a requested scene load.
    scene_->process_delayed_destroys(time_.time_);
    // Runs after the delayed destroys, so objects whose time came this frame go in the same pass,
    // and before a load, which then finds them gone.
    scene_->purge();
    if (pending_) {
        bool ready = true;
        if (pending_->async) {
            auto& a = *pending_->async;
            a.frames_left--;
            a.progress_ =
                std::min(1.0f, static_cast<float>(a.frames_total - a.frames_left) / a.frames_total);
            ready = a.frames_left <= 0;
        }
        if (ready) {
            PendingLoad load = *pending_;
            // Cleared before the swap, because start-up code in the new scene may request another
            // load; clearing afterwards would lose that request.
            pending_.reset();
            try {
                swap_scene(load);
                if (load.async) load.async->done_ = true;
            } catch (const SceneError& e) {
                // Built before anything is replaced, so the running scene is untouched.
                log_error(e.what());
                if (load.async) load.async->failed_ = true;
            }
        }
    }

    // Logic is what remains of the frame, so it includes input, sound, removals and a scene load.
    // The clamp keeps rounding from making it negative.
    cost.logic = std::max(0.0, seconds(Clock::now() - frame_start) - cost.physics - cost.render);
    ++stats_.frames;
    stats_.physics_steps += steps;
    stats_.sum.logic += cost.logic;
    stats_.sum.physics += cost.physics;
    stats_.sum.render += cost.render;
    // The worst frame is replaced as a whole, so its three parts belong to the same frame.
    if (cost.total() > stats_.worst.total()) stats_.worst = cost;
    if (config_.heap_allocations) {
        const std::uint64_t made = config_.heap_allocations() - allocations_before;
        AllocationStats& a = stats_.allocations;
        a.counted = true;
        a.sum += made;
        a.most = std::max(a.most, made);
        // The last entry gathers 63 and above: a frame with 200 allocations counts at 63, while
        // the sum and the peak keep the full 200.
        ++a.frames_by_count[static_cast<size_t>(std::min<std::uint64_t>(made, 63))];
    }
}

void Engine::run_frames(int frames, float dt) {
    // A quit request is looked at between frames, so the frame that makes it still runs to its
    // end.
    for (int i = 0; i < frames && !quit_; ++i)
        step(dt);
}

void Engine::run_for(double seconds, float dt, int max_frames) {
    const double end = time_.time_ + seconds;
    // The end is in game time, so a time scale of 0.5 takes twice the frames, and at scale 0
    // max_frames is what ends the loop. The allowance avoids an extra frame when rounding leaves
    // the time just short of the end.
    for (int i = 0; i < max_frames && time_.time_ + 1e-9 < end && !quit_; ++i)
        step(dt);
}

}  // namespace te
