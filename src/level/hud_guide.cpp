#include "level/hud_guide.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "flight/plane_controller.h"
#include "level/velk_game_controller.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/translations.h"
#include "platform/core/ui.h"
#include "platform/core/ui_input.h"
#include "platform/packages/vehicle.h"

namespace {

// The live finish point: the one whose instruction was shown last, while it is shown.
te::SceneObject* LiveFinishPoint(Velk_GameController& gc) {
    const int level = gc.Current, k = gc.FinishCount;
    if (level < 1 || static_cast<size_t>(level) > gc.Levels.size()) return nullptr;
    const auto& objectives = gc.Levels[static_cast<size_t>(level - 1)].Objectives;
    if (k < 1 || static_cast<size_t>(k) > objectives.size()) return nullptr;
    te::SceneObject* fp = objectives[static_cast<size_t>(k - 1)].FinishPoint.get();
    return fp && fp->active_in_hierarchy() ? fp : nullptr;
}

void SetText(const te::Ref<te::Text>& text, const std::string& value) {
    if (te::Text* t = text.get()) t->text = value;
}

// Formats into the text's own string, through a buffer on the stack: the readouts change every
// frame and must not allocate each time. A readout whose format and numbers are what it was
// last formatted from, and whose text still reads that, is left as it is.
template <class... Args>
void SetFormatted(te::Text* t, HudGuide::Shown& shown, const std::string& format, Args... args) {
    if (!t) return;
    // By their bits: -0.0 prints otherwise than 0.0.
    std::array<std::uint64_t, 2> values{};
    size_t i = 0;
    ((values[i++] = std::bit_cast<std::uint64_t>(static_cast<double>(args))), ...);
    if (shown.format == format && shown.values == values && t->text == shown.text) return;
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), fmt::runtime(format), args...);
    t->text.assign(out.data(), out.size());
    shown.format = format;
    shown.values = values;
    shown.text = t->text;
}

// The readouts' formats, made once rather than from a literal on every frame.
const std::string kKilometres = "{:.1f} 公里";
const std::string kMetres = "{} 米";
const std::string kSpeed = "速度 {} 公里/小时";
const std::string kHeight = "高度 {} 米";
const std::string kHeading = "航向 {:03d}° 目标 {:03d}°";

}  // namespace

HudGuide::Projection HudGuide::Project(const te::Vec3& local, float vertical_fov_degrees,
                                       float aspect) {
    const float tan_v = std::tan(glm::radians(vertical_fov_degrees) * 0.5f);
    const float tan_h = tan_v * aspect;
    if (local.z > 0.1f) {
        const te::Vec2 at(local.x / (local.z * tan_h), local.y / (local.z * tan_v));
        return {at, std::abs(at.x) <= 1 && std::abs(at.y) <= 1};
    }
    // Behind: the way to turn; straight behind, turn round (down on screen).
    te::Vec2 way(local.x, local.y);
    if (glm::length(way) < 1e-3f) way = {0, -1};
    return {way, false};
}

const char* HudGuide::ArrowFor(const te::Vec2& d) {
    // Counter-clockwise from right, as atan2 counts.
    static constexpr std::array<const char*, 8> kArrows = {"→", "↗", "↑", "↖", "←", "↙", "↓", "↘"};
    const float a = std::atan2(d.y, d.x);
    const int sector = static_cast<int>(std::lround(a / (glm::pi<float>() / 4))) & 7;
    return kArrows[static_cast<size_t>(sector)];
}

float HudGuide::Bearing(const te::Vec3& from, const te::Vec3& to) {
    const float b = glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
    return b < 0 ? b + 360 : b;
}

float HudGuide::ClearOf(const te::UiBox& box, const std::vector<te::UiBox>& clear,
                        const te::Vec2& canvas, float gap) {
    // One way for all, decided where the box stood: a box pushed from one keep-out into
    // another goes on the same way instead of back and forth.
    const bool down = box.center().y > canvas.y * 0.5f;
    float moved = 0;
    // Each pass clears at least the box it meets; as many passes as boxes clear them all.
    for (size_t pass = 0; pass <= clear.size(); ++pass) {
        bool met = false;
        for (const te::UiBox& k : clear) {
            const float lo = box.min.y + moved, hi = box.max.y + moved;
            const bool across = box.min.x < k.max.x && box.max.x > k.min.x;
            if (!across || lo >= k.max.y + gap || hi <= k.min.y - gap) continue;
            moved += down ? (k.min.y - gap) - hi : (k.max.y + gap) - lo;
            met = true;
        }
        if (!met) break;
    }
    return moved;
}

const std::string& HudGuide::Tr(const std::string& format) {
    return te::Translations::of(engine()).tr(format);
}

void HudGuide::Show(te::SceneObject* object, bool on) {
    if (object && object->active_self() != on) object->set_active(on);
}

void HudGuide::on_late_frame() {
    Velk_GameController* gc =
        controller_.get(scene(), [this] { return scene().first_component<Velk_GameController>(); });
    if (gc) ShowResults(*gc);
    if (te::SceneObject* note = reviveNote.get()) {
        const te::SceneObject* panel = note->parent();
        if (note->active_self() && panel && !panel->active_in_hierarchy()) note->set_active(false);
        if (te::Image* s = spinner.get(); s && note->active_in_hierarchy())
            s->set_fill(static_cast<float>(std::fmod(engine().time().unscaled_now(), 1.0)));
    }
    te::SceneObject* me = gc && !gc->Players.empty() ? gc->Players[0].get() : nullptr;
    te::SceneObject* goal = gc ? LiveFinishPoint(*gc) : nullptr;
    const te::Camera* camera = te::Camera::main(scene());

    // Speed from how far the controlled object moved, so cars, walkers and the plane read
    // alike; held while the game stands still.
    const float dt = engine().time().delta();
    if (me) {
        const te::Vec3 at = me->transform().position();
        if (me != tracked_.get()) {
            tracked_ = me;
            has_last_ = false;
            speed_ = 0;
        }
        if (has_last_ && dt > 0) {
            const float now = glm::length(at - last_) / dt;
            speed_ += (now - speed_) * std::min(1.0f, dt * 4);
        }
        last_ = at;
        has_last_ = true;
    }
    if (me != looked_on_.get()) {
        looked_on_ = me;
        plane_.forget();
        vehicle_.forget();
    }
    const bool flying =
        me && plane_.get(scene(), [me] { return me->get_component<PlaneController>(); });
    const bool driving = me && !flying && vehicle_.get(scene(), [me] {
        return me->get_component_in_children<te::VehicleController>();
    });

    bool pointing = false;
    if (me && goal && camera) {
        const te::Vec3 target = goal->transform().position();
        const te::Vec3 local = camera->object().transform().inverse_transform_point(target);
        float aspect = 16.0f / 9.0f;
        if (auto* ui = engine().find_system<te::UiInput>()) {
            const te::Vec2 c = ui->screen().canvas;
            if (c.y > 0) aspect = c.x / c.y;
        }
        const Projection p = Project(local, camera->field_of_view, aspect);
        const float metres = glm::length(target - me->transform().position());
        // Off screen: on the edge toward it. In view but far (a runway a kilometre ahead is a
        // speck): over it, pointing down at it. Near and in view, its own marker is enough.
        pointing = !p.in_view || metres > far_mark;
        if (pointing) {
            te::Vec2 anchor;
            if (!p.in_view) {
                const te::Vec2 d = glm::normalize(p.at);
                // On a box inside the screen's edge, along the direction from its centre.
                const float reach = std::max(std::abs(d.x), std::abs(d.y));
                anchor = te::Vec2(0.5f) + d * (edge / reach);
                SetText(arrowText, ArrowFor(d));
            } else {
                anchor = glm::clamp(te::Vec2(0.5f) + p.at * 0.5f + te::Vec2(0, 0.08f),
                                    te::Vec2(0.5f - edge), te::Vec2(0.5f + edge));
                SetText(arrowText, "↓");
            }
            te::UiScreen screen;
            if (auto* ui = engine().find_system<te::UiInput>()) screen = ui->screen();
            if (te::SceneObject* holder = pointer.get()) {
                const te::Widget* placed = nullptr;
                for (const auto& c : holder->components())
                    if (auto* w = te::component_cast<te::Widget>(c.get());
                        w && !w->is_destroyed()) {
                        w->rect.anchor = anchor;
                        placed = w;
                    }
                // Out of the banner's way: the instruction must stay readable over it.
                clear_.clear();
                for (const auto& ref : keepClear)
                    if (const te::Widget* k = ref.get(); k && k->visible())
                        clear_.push_back(te::layout(*k, screen));
                if (placed && !clear_.empty()) {
                    const float up =
                        ClearOf(te::layout(*placed, screen), clear_, screen.canvas, clear_gap);
                    if (up != 0 && screen.canvas.y > 0)
                        for (const auto& c : holder->components())
                            if (auto* w = te::component_cast<te::Widget>(c.get());
                                w && !w->is_destroyed())
                                w->rect.anchor.y += up / screen.canvas.y;
                }
            }
            if (metres >= 1000)
                SetFormatted(distanceText.get(), distance_shown_, Tr(kKilometres), metres / 1000);
            else
                SetFormatted(distanceText.get(), distance_shown_, Tr(kMetres), std::lround(metres));
        }
    }
    Show(pointer.get(), pointing);

    Show(readout.get(), flying || driving);
    if (flying || driving)
        SetFormatted(speedText.get(), speed_shown_, Tr(kSpeed), std::lround(speed_ * 3.6f));
    if (te::Text* h = heightText.get()) {
        Show(&h->object(), flying);
        if (flying)
            SetFormatted(h, height_shown_, Tr(kHeight),
                         std::lround(me->transform().position().y - ground_height));
    }
    if (te::Text* h = headingText.get()) {
        Show(&h->object(), flying && goal);
        if (flying && goal) {
            const float own = me->transform().euler_angles().y;
            const float to = Bearing(me->transform().position(), goal->transform().position());
            SetFormatted(h, heading_shown_, Tr(kHeading), std::lround(own) % 360,
                         std::lround(to) % 360);
        }
    }
}

void HudGuide::ShowResults(const Velk_GameController& gc) {
    for (const auto& ref : rewardTexts) {
        te::Text* t = ref.get();
        if (!t || !t->object().active_in_hierarchy()) continue;
        std::string line;
        for (const auto& r : gc.GivenRewards()) {
            if (!line.empty()) line += "    ";
            line += r.type == RewardTypes::Coins
                        ? fmt::format(fmt::runtime(Tr("奖励：{} 金币")), r.amount)
                        : fmt::format(fmt::runtime(Tr("额外奖励：{}")), r.amount);
        }
        t->text = line;
    }
    for (const auto& ref : timeLeftTexts) {
        te::Text* t = ref.get();
        if (!t || !t->object().active_in_hierarchy()) continue;
        const int left = std::max(0, static_cast<int>(gc.LevelTime));
        t->text = gc.isTimerEnabled ? fmt::format(fmt::runtime(Tr("剩余时间 {:02d}:{:02d}")),
                                                  left / 60, left % 60)
                                    : std::string();
    }
}

void HudGuide::register_type(te::Registry& r) {
    r.component<HudGuide>("HudGuide")
        .field("pointer", &HudGuide::pointer)
        .field("arrowText", &HudGuide::arrowText)
        .field("distanceText", &HudGuide::distanceText)
        .field("readout", &HudGuide::readout)
        .field("speedText", &HudGuide::speedText)
        .field("heightText", &HudGuide::heightText)
        .field("headingText", &HudGuide::headingText)
        .field("ground_height", &HudGuide::ground_height)
        .field("rewardTexts", &HudGuide::rewardTexts)
        .field("timeLeftTexts", &HudGuide::timeLeftTexts)
        .field("reviveNote", &HudGuide::reviveNote)
        .field("spinner", &HudGuide::spinner)
        .field("edge", &HudGuide::edge)
        .field("far_mark", &HudGuide::far_mark)
        .field("keepClear", &HudGuide::keepClear)
        .field("clear_gap", &HudGuide::clear_gap);
}
