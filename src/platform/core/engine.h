#pragma once
// The headless engine: one scene, the frame loop, scene loading and the engine's services.
// A frame runs the phases of `Phase` in order (see docs/frame-order.md), then delayed
// removals, destroyed objects freed, and a requested scene load.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/core_types.h"
#include "platform/core/host_link.h"
#include "platform/core/input.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/system_order.h"
#include "platform/core/time.h"
#include "platform/core/ui.h"

namespace te {

// A scene file that is missing or does not fit the registry.
class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The phases of one frame, in the order they run.
enum class Phase {
    input,         // devices read, held and pressed keys and axes of this frame
    host_calls,    // calls queued from the host (any thread) run on the main thread
    physics_step,  // once per whole fixed step: on_physics_step, then the world's step
    frame,         // on_frame
    routines,      // repeating calls, then timed routines whose time has come
    late_frame,    // on_late_frame: cameras and minimap
    render,        // drawing (windowed only)
    audio,         // sound sources and the mixer
};

// A service plugged into the frame loop (physics world, renderer, UI drawing, audio...). In
// each phase the engine's own work and the components' hooks come first, then every system's
// hook for that phase, by `order()` and not by the order the systems were made in.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    // Lower runs first within every phase; equal orders run in creation order. The engine's
    // and the game's systems take their place from kSystemOrder: system_order("TheClass").
    virtual int order() const = 0;
    // A hook left as it is here does nothing but say so: the engine stops calling it.
    virtual void input() { rest(Phase::input); }
    virtual void host_calls() { rest(Phase::host_calls); }
    virtual void physics_step(float /*dt*/) { rest(Phase::physics_step); }
    virtual void frame() { rest(Phase::frame); }
    virtual void routines() { rest(Phase::routines); }
    virtual void late_frame() { rest(Phase::late_frame); }
    virtual void render() { rest(Phase::render); }  // windowed only
    virtual void audio() { rest(Phase::audio); }
    // A new scene's objects are built and the running scene is still whole: a system may
    // refuse the new one by throwing SceneError (the renderer does for a missing model).
    virtual void scene_staged(const std::vector<std::shared_ptr<SceneObject>>& /*objects*/) {}
    virtual void scene_unloading() {}  // before the objects of a scene go
    virtual void scene_loaded() {}     // after a new scene's objects exist, before start-up

    // The system has shown it takes no part in the phase (its hook is the one above).
    bool rests_in(Phase phase) const { return (resting_ >> static_cast<unsigned>(phase)) & 1u; }

  private:
    void rest(Phase phase) { resting_ |= 1u << static_cast<unsigned>(phase); }
    unsigned resting_ = 0;
};

namespace engine_detail {
// A small number per system type, so an engine finds its system without a search.
int next_system_slot();
template <class T>
int system_slot() {
    static const int slot = next_system_slot();
    return slot;
}
// The same for the game's state objects (Engine::state).
int next_state_slot();
template <class T>
int state_slot() {
    static const int slot = next_state_slot();
    return slot;
}
}  // namespace engine_detail

struct BuildEntry {
    std::string name;
    std::string file;  // relative to the content folder
};

class BuildList {
  public:
    // content/build.json: {"scenes": [{"name": "...", "file": "scenes/x.json"}, ...]}
    static BuildList load(const std::string& content_dir);
    void add(std::string name, std::string file);
    int index_of(std::string_view name) const;  // -1 when absent
    const BuildEntry* at(int index) const;
    size_t size() const { return entries_.size(); }
    const std::vector<BuildEntry>& entries() const { return entries_; }

  private:
    std::vector<BuildEntry> entries_;
};

// Progress of an asynchronous load. Completes over a few frames; the new scene replaces the
// old one at the end of the frame in which progress reaches 1. A load that cannot succeed
// (unknown scene, missing or broken file) reads failed, never done, and the running scene
// goes on.
class AsyncLoad {
  public:
    float progress() const { return progress_; }
    bool done() const { return done_; }
    bool failed() const { return failed_; }

  private:
    friend class Engine;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    int frames_left = 0;
    int frames_total = 0;
};

// What the frames of a run cost by the wall clock, for `--stats`. Whatever runs in the render
// phase counts as rendering, so a renderer is measured by running its systems there.
struct FrameCost {
    double logic = 0;    // seconds: input, host calls, hooks, routines, cameras, sound, loads
    double physics = 0;  // the fixed steps
    double render = 0;   // the render phase
    double total() const { return logic + physics + render; }
};

// Heap allocations made inside the frames, when the engine is given a way to count them.
struct AllocationStats {
    bool counted = false;
    std::uint64_t sum = 0;
    std::uint64_t most = 0;  // of the frame that made most
    // Frames by how many they made: [n] for n < 63, the last for 63 or more.
    std::array<std::int64_t, 64> frames_by_count{};
    std::int64_t frames_with(std::uint64_t n) const {
        return frames_by_count[static_cast<size_t>(std::min<std::uint64_t>(n, 63))];
    }
    // The median frame's count; 63 stands for 63 or more.
    std::uint64_t median() const;
};

struct RunStats {
    std::int64_t frames = 0;
    std::int64_t physics_steps = 0;
    FrameCost sum;    // over every frame
    FrameCost worst;  // of the frame that cost most
    AllocationStats allocations;
};

struct EngineConfig {
    std::string content_dir = "content";
    bool headless = true;
    int async_load_frames = 4;
    // The persistent data folder (progress, reminders, leaderboards); default_data_dir()
    // when empty. Kept for the engine's whole life.
    std::string data_dir = {};
    // The types scene files, copies, buttons and host calls go by: the engine builds a table
    // of its own from these registrations (each folder's function, bases first) when made.
    std::vector<TypeRegistration> types = {register_core_types};
    // Or a table made elsewhere, used instead of `types` when set; must outlive the engine.
    const Registry* registry = nullptr;
    // The link to the host (the game's Java bridge); the engine takes it over and releases it
    // in its destructor. None: the game runs without a host.
    std::shared_ptr<HostLink> host_link = nullptr;
    // Heap allocations made so far by the calling thread, where the program can count them:
    // then each frame's are counted for the run's statistics.
    std::uint64_t (*heap_allocations)() = nullptr;
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine running in this process (the newest one not yet destroyed). Only for what
    // arrives from outside with no engine in hand: a host's call on a thread of its own.
    static Engine* current();
    // post_call on the current engine, from any thread (a host's); false when no engine runs.
    static bool post_to_current(std::string object_name, std::string op, std::string arg);

    const EngineConfig& config() const { return config_; }
    // The data folder this engine's game keeps its files in, and a file's path in it (the
    // folder made when missing).
    const std::string& data_dir() const { return config_.data_dir; }
    std::string data_path(const std::string& file_name) const;
    // The table this engine goes by, the same for its whole life.
    const Registry& registry() const { return *registry_; }
    // The host link of the configuration (null when none was given).
    HostLink* host_link() const { return host_link_.get(); }
    Scene& scene() { return *scene_; }
    Time& time() { return time_; }
    Input& input() { return input_; }
    Ui& ui() { return ui_; }
    Audio& audio() { return audio_; }
    Scheduler& scheduler() { return scheduler_; }
    BuildList& build_list() { return build_list_; }

    // --- scenes
    // Loads at once (start-up, tests). Throws SceneError, leaving the running scene as it was.
    void load_scene_now(const std::string& name);
    void load_scene_now(int build_index);
    // Loads a scene from JSON text (tests, tools); `file` names it in error messages.
    void load_scene_text(const std::string& name, const std::string& json_text,
                         const std::string& file = "<text>", int build_index = -1);
    // Replaces the current scene at the end of this frame. A load that fails (unknown scene,
    // missing or broken file) is logged with the loader's message and the game goes on in the
    // current scene.
    void load_scene(const std::string& name);
    void load_scene(int build_index);
    std::shared_ptr<AsyncLoad> load_scene_async(const std::string& name);
    std::shared_ptr<AsyncLoad> load_scene_async(int build_index);
    bool scene_load_pending() const { return pending_.has_value(); }

    // --- frames
    void step(float dt);  // one frame of `dt` real seconds
    void run_frames(int frames, float dt);
    // Runs frames until `seconds` of game time have passed (or `max_frames`).
    void run_for(double seconds, float dt = 1.0f / 60.0f, int max_frames = 1000000);

    // --- host calls: a named operation on a named object with one text argument. Safe from
    // any thread; run on the main thread at the start of the next frame.
    void post_call(std::string object_name, std::string op, std::string arg);
    // For a recording: told of every queued host call as it is delivered.
    std::function<void(const std::string& object, const std::string& op, const std::string& arg)>
        on_call_delivered;
    // Runs a call now (main thread). Unknown objects or operations are logged and dropped.
    bool call_now(const std::string& object_name, const std::string& op, const std::string& arg);

    // --- systems
    template <class T>
    T& system() {
        if (T* found = find_system<T>()) return *found;
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        add_system(s.get());
        const auto slot = static_cast<size_t>(engine_detail::system_slot<T>());
        if (by_slot_.size() <= slot) by_slot_.resize(slot + 1, nullptr);
        by_slot_[slot] = s.get();
        systems_.emplace(typeid(T), std::move(s));
        return ref;
    }
    // Asked many times a frame (every cast asks for the physics world): a look at a slot.
    template <class T>
    T* find_system() {
        const auto slot = static_cast<size_t>(engine_detail::system_slot<T>());
        return slot < by_slot_.size() ? static_cast<T*>(by_slot_[slot]) : nullptr;
    }

    // --- the game's own singletons (its play state, its progress record): one of each type
    // per engine, made on the first ask (from the engine, when T is made from one) and
    // destroyed with the engine after its scene and systems, so a new engine starts afresh.
    template <class T>
    T& state() {
        const auto slot = static_cast<size_t>(engine_detail::state_slot<T>());
        if (states_.size() <= slot) states_.resize(slot + 1);
        if (!states_[slot]) {
            if constexpr (std::is_constructible_v<T, Engine&>)
                states_[slot] = std::make_shared<T>(*this);
            else
                states_[slot] = std::make_shared<T>();
        }
        return *static_cast<T*>(states_[slot].get());
    }

    bool quit_requested() const { return quit_; }
    void request_quit() { quit_ = true; }

    // Frames, fixed steps and what they cost since the engine started.
    const RunStats& run_stats() const { return stats_; }

  private:
    struct PendingLoad {
        std::string name;
        std::string file;
        int index;
        std::shared_ptr<AsyncLoad> async;
    };
    PendingLoad resolve(const std::string& name) const;
    PendingLoad resolve(int index) const;
    void swap_scene(const PendingLoad& load);
    void swap_scene_text(const std::string& name, const std::string& text, const std::string& file,
                         int index);
    void deliver_calls();
    void physics_tick();
    void add_system(EngineSystem* system);
    // Runs every system's hook of `phase`; one made during the round joins from the next.
    void run_systems(Phase phase);

    EngineConfig config_;
    std::unique_ptr<const Registry> own_registry_;  // built from config_.types
    const Registry* registry_;                      // config_.registry or own_registry_
    std::shared_ptr<HostLink> host_link_;           // taken from config_, released first
    Time time_;
    Input input_;
    Audio audio_;
    Scheduler scheduler_;
    BuildList build_list_;
    std::unique_ptr<Scene> scene_;
    Ui ui_;
    std::map<std::type_index, std::unique_ptr<EngineSystem>> systems_;  // owns them
    std::vector<EngineSystem*> by_slot_;       // the same by engine_detail::system_slot
    std::vector<EngineSystem*> system_order_;  // by order(), then creation
    std::vector<EngineSystem*> round_;         // system_order_ as the running rounds see it
    int round_depth_ = 0;
    // For each phase, the systems of round_ not seen resting in it; made again (outside any
    // round) after round_ changed or one of them turned out to rest.
    struct PhaseRound {
        std::vector<EngineSystem*> systems;
        bool stale = true;
    };
    std::array<PhaseRound, static_cast<size_t>(Phase::audio) + 1> phase_rounds_;
    std::optional<PendingLoad> pending_;
    // The scene files parsed so far, by their name and text: a level loaded again (the game
    // returns to the same scene for each level) reads the same text, and skips the parse.
    struct ParsedScene;
    std::vector<std::shared_ptr<const ParsedScene>> parsed_;
    std::mutex calls_mutex_;
    struct Call {
        std::string object, op, arg;
    };
    std::vector<Call> calls_;
    bool quit_ = false;
    RunStats stats_;
    std::vector<std::shared_ptr<void>> states_;  // by engine_detail::state_slot
};

}  // namespace te
