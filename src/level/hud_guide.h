#pragma once
// The player's guide on screen: while the live finish point is off screen, a pointer at the
// screen's edge toward it with the distance; driving, the speed; flying, speed, height and the
// heading to the stopping zone. It reads the level controller and the main camera each frame
// and writes texts and one widget's place; it changes nothing in the level.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/core/ui_layout.h"

namespace te {
class Image;
class Text;
class VehicleController;
class Widget;
}  // namespace te

class PlaneController;

class Velk_GameController;

class HudGuide : public te::Component {
  public:
    static void register_type(te::Registry& registry);
    te::Ref<te::SceneObject> pointer;  // moved to the edge; shown only while it points
    te::Ref<te::Text> arrowText;       // an arrow glyph toward the goal
    te::Ref<te::Text> distanceText;
    te::Ref<te::SceneObject> readout;  // the speed box, shown driving and flying
    te::Ref<te::Text> speedText;
    te::Ref<te::Text> heightText;   // flying only
    te::Ref<te::Text> headingText;  // flying only
    float ground_height = 0;        // heights are shown above this
    // On the completion panels: the rewards the level computed, and the time left on a timed
    // level (empty otherwise). Filled while their panel is shown.
    std::vector<te::Ref<te::Text>> rewardTexts;
    std::vector<te::Ref<te::Text>> timeLeftTexts;
    // The "waiting for the video" note on the failure panel, put away with its panel, and the
    // spinner on it, turning in real time (the game stands still behind the panel).
    te::Ref<te::SceneObject> reviveNote;
    te::Ref<te::Image> spinner;
    float edge = 0.44f;    // of the screen from its centre the pointer keeps to
    float far_mark = 150;  // metres beyond which a goal in view is marked as well
    // Boxes the pointer never covers while they are shown (the mission banner): it moves
    // straight toward the screen's middle until it stands `clear_gap` reference pixels off.
    std::vector<te::Ref<te::Widget>> keepClear;
    float clear_gap = 8;

    void on_late_frame() override;

    // Where on screen a point lies for a camera: x right, y up, -1..1 across the view when
    // `in_view`; otherwise the direction toward it (not normalised; behind the camera, the
    // way to turn). `local` is the point in the camera's frame (+z ahead).
    struct Projection {
        te::Vec2 at{0, 0};
        bool in_view = false;
    };
    static Projection Project(const te::Vec3& local, float vertical_fov_degrees, float aspect);
    // The glyph of the eight arrows nearest a screen direction (y up).
    static const char* ArrowFor(const te::Vec2& direction);
    // The world heading from one point to another: degrees clockwise from north (+z), 0..360.
    static float Bearing(const te::Vec3& from, const te::Vec3& to);
    // How far up (positive) or down to move a box on a canvas so that it overlaps none of
    // `clear`, each kept `gap` off: toward the canvas's middle, past each box it meets in turn.
    static float ClearOf(const te::UiBox& box, const std::vector<te::UiBox>& clear,
                         const te::Vec2& canvas, float gap);

    // What a readout was last formatted from, and the text that gave.
    struct Shown {
        std::string format, text;
        std::array<std::uint64_t, 2> values{};  // the numbers' bits
    };

  private:
    void Show(te::SceneObject* object, bool on);
    // A readout's format in the player's language; the numbers go in afterwards.
    const std::string& Tr(const std::string& format);
    void ShowResults(const Velk_GameController& gc);
    te::Vec3 last_{0, 0, 0};
    bool has_last_ = false;
    float speed_ = 0;  // metres per second, smoothed
    te::Ref<te::SceneObject> tracked_;
    // What the tracked object is: looked up again when it or the scene's structure changes.
    te::Ref<te::SceneObject> looked_on_;
    te::KeptLookup<PlaneController> plane_;
    te::KeptLookup<te::VehicleController> vehicle_;
    te::KeptLookup<Velk_GameController> controller_;
    Shown distance_shown_, speed_shown_, height_shown_, heading_shown_;
    std::vector<te::UiBox> clear_;  // kept: the frame allocates nothing once it has room
};
