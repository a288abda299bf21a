// The window and the renderer on a real GL context (Mesa's software renderer under Xvfb):
// pixels of small fixture scenes, the fader, the minimap, explosions, interpolation of moving
// bodies, resizing with GL debug output on, closing, and the scene asset check.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "game/game_types.h"
#include "platform/core/camera.h"
#include "platform/core/effects.h"
#include "platform/core/graphics_context.h"
#include "platform/core/ui_cover.h"
#include "platform/packages/fader.h"
#include "platform/packages/package_types.h"
#include "platform/physics/physics.h"
#include "platform/render/minimap_pass.h"
#include "platform/render/render_pass.h"
#include "platform/render/renderer.h"
#include "platform/services/settings.h"
#include "platform/window/game_loop.h"
#include "platform/window/graphics_choice.h"
#include "platform/window/window.h"
#include "screen_pixels.h"
#include "support/engine_test.h"
#include "support/temp_folder.h"

namespace te {
namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
    float luma() const { return 0.3f * r + 0.59f * g + 0.11f * b; }
};

// The mean colour of a square of pixels around (x, y), channels in [0, 1].
Rgb mean(const Image8& img, int x, int y, int half = 3) {
    Rgb sum;
    int n = 0;
    for (int j = std::max(0, y - half); j <= std::min(img.height - 1, y + half); ++j)
        for (int i = std::max(0, x - half); i <= std::min(img.width - 1, x + half); ++i) {
            const std::uint8_t* p = &img.rgb[(static_cast<size_t>(j) * img.width + i) * 3];
            sum.r += p[0] / 255.0f;
            sum.g += p[1] / 255.0f;
            sum.b += p[2] / 255.0f;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

float mean_abs_difference(const Image8& a, const Image8& b) {
    if (a.rgb.size() != b.rgb.size()) return 1e9f;
    double d = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        d += std::abs(static_cast<int>(a.rgb[i]) - static_cast<int>(b.rgb[i]));
    return static_cast<float>(d / a.rgb.size());
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One window for the whole suite (opening GL contexts is the slow part); a windowed engine
// per test.
class Windowed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Log::set_stderr_enabled(false);
        WindowConfig wc;
        wc.width = 640;
        wc.height = 360;
        wc.hidden = true;
        wc.vsync = false;
        wc.gl_debug = true;
        window_ = new Window(wc);
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
        Log::set_stderr_enabled(true);
    }

    Windowed() {
        EngineConfig config;
        config.headless = false;
        config.content_dir = content_.str();
        config.types = {register_game_types};
        engine_ = std::make_unique<Engine>(config);
        renderer().set_viewport(window_->width(), window_->height());
    }

    Engine& engine() { return *engine_; }
    Renderer& renderer() { return engine_->system<Renderer>(); }
    MemoryLogSink& log() { return log_.sink(); }
    void load(const std::string& json) { engine_->load_scene_text("Test", json, "test.json"); }
    SceneObject& find(const std::string& name) { return *engine_->scene().find(name, true); }

    // Runs frames of 1/60 s through the windowed loop and returns the last one's pixels.
    Image8 frames(int n) {
        GameLoopOptions options;
        options.frames = n;
        options.fixed_dt = 1.0f / 60.0f;
        Image8 last;
        options.capture = &last;
        EXPECT_EQ(run_game_loop(engine(), *window_, options), 0);
        return last;
    }
    Vec2 pixel_of(const Vec3& world) {
        Camera* cam = Camera::main(engine_->scene());
        auto p = renderer().project(*cam, world);
        EXPECT_TRUE(p);
        return p.value_or(Vec2(0));
    }

    static Window* window_;
    test::TempFolder content_;
    ScopedMemoryLog log_;
    std::unique_ptr<Engine> engine_;
};
Window* Windowed::window_ = nullptr;

// A crate on a big ground under a sun that shines along +x and down; the camera looks at it
// from the south, a little above.
std::string crate_scene(bool shadows, const std::string& extra = "") {
    return R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 5, -8], "euler": [28, 0, 0],
       "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3, "far_clip": 300}]},
      {"id": "sun", "name": "Sun", "euler": [45, 90, 0],
       "components": [{"type": "Light", "shadows": )" +
           std::string(shadows ? "true" : "false") + R"(}]},
      {"id": "ground", "name": "Ground", "scale": [20, 1, 20],
       "components": [{"type": "MeshRenderer", "mesh": "plane",
                       "material": {"color": [0.3, 0.6, 0.3]}}]},
      {"id": "crate", "name": "Crate", "position": [0, 0.5, 0],
       "components": [{"type": "MeshRenderer", "mesh": "box",
                       "material": {"color": [0.7, 0.45, 0.2]}}]})" +
           extra + "]}";
}

TEST_F(Windowed, SampleSceneShowsSkyAboveGroundBelowAndTheLitCrate) {
    const std::string text = read_text(std::string(TE_TEST_CONTENT_DIR) + "/scenes/sample.json");
    ASSERT_FALSE(text.empty());
    engine().load_scene_text("Sample", text, "sample.json");
    const Image8 img = frames(3);
    ASSERT_EQ(img.width, 640);
    const Rgb sky = mean(img, 320, 10, 6);
    EXPECT_GT(sky.b, sky.r + 0.1f) << "sky at the top is blue";
    EXPECT_GT(sky.b, 0.5f);
    const Rgb ground = mean(img, 320, 340, 6);
    EXPECT_GT(ground.g, ground.r + 0.1f) << "ground at the bottom is green";
    EXPECT_GT(ground.g, ground.b + 0.1f);
    // The crate that does not turn: the face towards the camera.
    const Vec2 crate = pixel_of({-2, 0.6f, 2.5f});
    const Rgb wood = mean(img, static_cast<int>(crate.x), static_cast<int>(crate.y), 2);
    EXPECT_GT(wood.r, wood.g + 0.08f) << "brown wood where the crate stands";
    EXPECT_GT(wood.g, wood.b);
    EXPECT_GT(wood.luma(), 0.25f) << "and lit";
}

// On every preset: low keeps its shadows readable.
TEST_F(Windowed, TheSunsShadowDarkensTheGroundBesideTheCrate) {
    for (GraphicsPreset preset :
         {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high}) {
        SCOPED_TRACE(graphics_preset_name(preset));
        renderer().set_graphics(GraphicsSettings::of(preset));
        // Down-sun of the crate (+x) the ground is in its shadow; up-sun it is lit.
        const Vec3 shadowed{0.9f, 0, 0}, lit{-0.9f, 0, -0.3f};
        load(crate_scene(false));
        const Image8 plain = frames(2);
        const Vec2 ps = pixel_of(shadowed), pl = pixel_of(lit);
        load(crate_scene(true));
        const Image8 shaded = frames(2);
        const float in_shadow =
            mean(shaded, static_cast<int>(ps.x), static_cast<int>(ps.y), 2).luma();
        const float without = mean(plain, static_cast<int>(ps.x), static_cast<int>(ps.y), 2).luma();
        const float beside = mean(shaded, static_cast<int>(pl.x), static_cast<int>(pl.y), 2).luma();
        EXPECT_LT(in_shadow, without * 0.75f);
        EXPECT_LT(in_shadow, beside * 0.75f);
        EXPECT_NEAR(beside, mean(plain, static_cast<int>(pl.x), static_cast<int>(pl.y), 2).luma(),
                    0.03f)
            << "the lit side is as bright as with no shadows at all";
    }
}

// Far things fade into the sky behind them: a tower past the fog's end, seen against open
// sky, takes the sky's colour beside it, whatever the scene's fog colour says, at the horizon
// and high up where the sky is bluer. Near things keep their own colour.
// Low fogs toward the sky's colour at the vertices, scaled by the sky's brightness at each
// pixel: within a few levels on a face 200 m tall; the others work the sky out per pixel.
TEST_F(Windowed, FoggedTowersMeltIntoTheSkyBehindThem) {
    for (GraphicsPreset preset : {GraphicsPreset::low, GraphicsPreset::high}) {
        SCOPED_TRACE(graphics_preset_name(preset));
        const float within = preset == GraphicsPreset::low ? 0.035f : 0.02f;
        GraphicsSettings clear_sky = GraphicsSettings::of(preset);
        clear_sky.cloud_octaves = 0;  // clouds would differ between the two sides
        renderer().set_graphics(clear_sky);
        load(R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 2, 0],
       "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3, "far_clip": 1000}]},
      {"id": "sun", "name": "Sun", "euler": [30, 20, 0], "components": [{"type": "Light"}]},
      {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog_start": 20,
        "fog_end": 200, "fog_color": [0.9, 0.7, 0.6], "sky_horizon": [0.6, 0.75, 0.95],
        "sky_top": [0.1, 0.3, 0.8]}]},
      {"id": "tower", "name": "Tower", "position": [-60, 100, 500], "scale": [120, 200, 2],
       "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]},
      {"id": "near", "name": "Near", "position": [3, 2, 8],
       "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]}]})");
        const Image8 img = frames(2);
        for (float up : {2.2f, 40.0f, 150.0f}) {
            SCOPED_TRACE(up);
            const Vec2 in = pixel_of({-6, up, 499}), out = pixel_of({6, up, 499});
            const Rgb tower = mean(img, static_cast<int>(in.x), static_cast<int>(in.y), 1);
            const Rgb sky = mean(img, static_cast<int>(out.x), static_cast<int>(out.y), 1);
            EXPECT_NEAR(tower.r, sky.r, within);
            EXPECT_NEAR(tower.g, sky.g, within);
            EXPECT_NEAR(tower.b, sky.b, within);
        }
        const Vec2 at = pixel_of({3, 2, 7.5f});
        const Rgb near = mean(img, static_cast<int>(at.x), static_cast<int>(at.y), 1);
        EXPECT_GT(near.r, near.b + 0.3f) << "a near box keeps its red";
    }
}

// Low leaves the fog out of what lies wholly nearer than the fog begins. What reaches into it
// is fogged all the same: a run of copies whose first member is near, a long wall whose middle
// is near. Under a sky of one colour (the sun behind the camera, on the right) the fogged far
// end takes the sky's colour beside it; the near end keeps its red.
TEST_F(Windowed, OnLowWhatReachesIntoTheFogIsFogged) {
    GraphicsSettings low = GraphicsSettings::of(GraphicsPreset::low);
    low.cloud_octaves = 0;
    renderer().set_graphics(low);
    struct Case {
        const char* what;
        const char* objects;
        Vec3 far_end, sky_beside, near_end;
    };
    const Case cases[] = {
        {"copies in one run, the near one first",
         R"({"id": "near", "name": "Near", "position": [3, 2, 8],
             "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]},
            {"id": "far", "name": "Far", "position": [-60, 100, 500], "scale": [120, 200, 2],
             "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]})",
         {-6, 40, 499},
         {6, 40, 499},
         {3, 2, 7.5f}},
        {"a long wall whose middle is near",
         R"({"id": "wall", "name": "Wall", "position": [-8, 5, 10], "scale": [2, 10, 1000],
             "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]})",
         {-7, 6, 450},
         {-7, 30, 450},
         {-7, 3, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(std::string(R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 2, 0],
       "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3, "far_clip": 1000}]},
      {"id": "sun", "name": "Sun", "euler": [30, -60, 0], "components": [{"type": "Light"}]},
      {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog_start": 20,
        "fog_end": 200, "sky_horizon": [0.6, 0.75, 0.95], "sky_top": [0.6, 0.75, 0.95]}]},)") +
             c.objects + "]}");
        const Image8 img = frames(2);
        const Vec2 in = pixel_of(c.far_end), out = pixel_of(c.sky_beside);
        const Rgb fogged = mean(img, static_cast<int>(in.x), static_cast<int>(in.y), 1);
        const Rgb sky = mean(img, static_cast<int>(out.x), static_cast<int>(out.y), 1);
        EXPECT_NEAR(fogged.r, sky.r, 0.035f);
        EXPECT_NEAR(fogged.g, sky.g, 0.035f);
        EXPECT_NEAR(fogged.b, sky.b, 0.035f);
        const Vec2 at = pixel_of(c.near_end);
        const Rgb near = mean(img, static_cast<int>(at.x), static_cast<int>(at.y), 1);
        EXPECT_GT(near.r, near.b + 0.3f) << "the near end keeps its red";
    }
}

// A model of one upright square sheet, 1.2 m a side, facing +x+z (models are drawn two-sided).
void write_sheet_model(const std::string& gltf, const std::string& bin) {
    const float s = 0.6f * 0.70710678f, h = 0.6f, n = 0.70710678f;
    const float pos[12] = {-s, -h, s, s, -h, -s, s, h, -s, -s, h, s};
    const float nor[12] = {n, 0, n, n, 0, n, n, 0, n, n, 0, n};
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::ofstream out(bin, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pos), sizeof pos);
    out.write(reinterpret_cast<const char*>(nor), sizeof nor);
    out.write(reinterpret_cast<const char*>(idx), sizeof idx);
    std::ofstream(gltf, std::ios::trunc) << R"({
      "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"mesh": 0}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2}]}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3"},
        {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 48},
        {"buffer": 0, "byteOffset": 48, "byteLength": 48},
        {"buffer": 0, "byteOffset": 96, "byteLength": 12}],
      "buffers": [{"uri": "sheet.bin", "byteLength": 108}]})";
}

// Light worked out at the vertices (low) shows flat faces as light worked out at each pixel
// does: the crate's faces toward the camera and the sky, the ground near and half fogged (the
// blend taken with a gamma of 2: a few levels apart), a two-sided sheet seen from its sunlit
// back, a glowing box.
TEST_F(Windowed, LightAtTheVerticesMatchesLightAtThePixelsOnFlatFaces) {
    std::filesystem::create_directories(content_.file("models"));
    write_sheet_model(content_.file("models/sheet.gltf"), content_.file("models/sheet.bin"));
    const std::string extra = R"(,
      {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog_start": 10,
        "fog_end": 60}]},
      {"id": "sheet", "name": "Sheet", "position": [3, 1, 1],
       "components": [{"type": "MeshRenderer", "mesh": "models/sheet.gltf", "material":
         {"color": [0.2, 0.3, 0.8]}}]},
      {"id": "glow", "name": "Glow", "position": [-3, 0.5, 1],
       "components": [{"type": "MeshRenderer", "mesh": "box", "material":
         {"color": [0.1, 0.1, 0.1], "emission": [0.9, 0.5, 0.1]}}]})";
    std::vector<Image8> shots;
    for (bool per_pixel : {true, false}) {
        GraphicsSettings settings = GraphicsSettings::of(GraphicsPreset::medium);
        settings.cloud_octaves = 0;
        settings.pixel_lighting = per_pixel;
        renderer().set_graphics(settings);
        load(crate_scene(false, extra));
        shots.push_back(frames(2));
    }
    const struct {
        const char* what;
        Vec3 at;
        float within;
    } cases[] = {
        {"the crate's face toward the camera", {0, 0.5f, -0.51f}, 0.02f},
        {"the crate's top", {0, 1.0f, 0}, 0.02f},
        {"the ground beside the crate", {-1.5f, 0, -1.5f}, 0.02f},
        {"the ground half fogged", {4, 0, 22}, 0.04f},
        {"the sunlit back of the two-sided sheet", {3, 1.2f, 1}, 0.02f},
        {"the glowing box", {-3, 0.5f, 0.49f}, 0.02f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 p = pixel_of(c.at);
        const Rgb a = mean(shots[0], static_cast<int>(p.x), static_cast<int>(p.y), 1);
        const Rgb b = mean(shots[1], static_cast<int>(p.x), static_cast<int>(p.y), 1);
        EXPECT_NEAR(a.r, b.r, c.within);
        EXPECT_NEAR(a.g, b.g, c.within);
        EXPECT_NEAR(a.b, b.b, c.within);
    }
}

// What a surface gives off reaches the screen through the tone curve: unchanged (as authored)
// up to the knee, then the soft shoulder toward white, on every preset. Boxes that only glow,
// with no sun, no ambient light and no fog, against the exact curve worked out here.
TEST_F(Windowed, GlowingBoxesShowTheirColoursThroughTheToneCurve) {
    const float levels[] = {0.02f, 0.1f, 0.25f, 0.5f, 0.75f, 0.8f, 0.9f, 1.0f};
    auto curve = [](float authored) {
        const float c = std::pow(authored, 2.2f), knee = 0.62f;
        const float t =
            c <= knee ? c : knee + (1 - knee) * (1 - std::exp(-(c - knee) / (1 - knee)));
        return std::pow(t, 1 / 2.2f);
    };
    std::string boxes;
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const std::string x = std::to_string(-3.5f + static_cast<float>(i));
        const std::string e = std::to_string(levels[i]);
        boxes += R"(,
          {"id": "b)" +
                 std::to_string(i) + R"(", "name": "Box", "position": [)" + x +
                 R"(, 0, 6], "scale": [0.9, 3, 0.2],
           "components": [{"type": "MeshRenderer", "material": {"color": [0, 0, 0],
             "emission": [)" +
                 e + "," + e + "," + e + "]}}]}";
    }
    for (GraphicsPreset preset :
         {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high}) {
        SCOPED_TRACE(graphics_preset_name(preset));
        renderer().set_graphics(GraphicsSettings::of(preset));
        load(R"({"objects": [
          {"id": "cam", "name": "Camera", "tag": "MainCamera",
           "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3,
                           "far_clip": 100}]},
          {"id": "sun", "name": "Sun", "components": [{"type": "Light", "intensity": 0,
            "shadows": false}]},
          {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog": false,
            "ambient_sky": [0, 0, 0], "ambient_ground": [0, 0, 0]}]})" +
             boxes + "]}");
        const Image8 img = frames(2);
        for (std::size_t i = 0; i < std::size(levels); ++i) {
            SCOPED_TRACE(levels[i]);
            const Vec2 p = pixel_of({-3.5f + static_cast<float>(i), 0, 5.9f});
            const Rgb got = mean(img, static_cast<int>(p.x), static_cast<int>(p.y), 2);
            const float want = curve(levels[i]);
            EXPECT_NEAR(got.r, want, 1.5f / 255);
            EXPECT_NEAR(got.g, want, 1.5f / 255);
            EXPECT_NEAR(got.b, want, 1.5f / 255);
        }
    }
}

// A wall's shadow along a road that runs away from the camera thins out toward the end of the
// shadowed range instead of stopping at a line, on every preset: no step between neighbouring
// samples, full strength near the camera, none past the range.
TEST_F(Windowed, ShadowsFadeOutAtTheEndOfTheirRangeWithoutAnEdge) {
    for (GraphicsPreset preset :
         {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high}) {
        SCOPED_TRACE(graphics_preset_name(preset));
        GraphicsSettings settings = GraphicsSettings::of(preset);
        settings.cloud_octaves = 0;
        renderer().set_graphics(settings);
        load(R"({"objects": [
          {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 3, 0],
           "euler": [8, 0, 0],
           "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3,
                           "far_clip": 400}]},
          {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog": false,
            "shadow_distance": 50}]},
          {"id": "sun", "name": "Sun", "euler": [45, 90, 0], "components": [{"type": "Light"}]},
          {"id": "ground", "name": "Ground", "scale": [80, 1, 400],
           "components": [{"type": "MeshRenderer", "mesh": "plane",
                           "material": {"color": [0.6, 0.6, 0.6]}}]},
          {"id": "wall", "name": "Wall", "position": [-1.2, 1.5, 0], "scale": [0.4, 3, 10.5],
           "components": [{"type": "MeshRenderer", "material": {"color": [0.5, 0.4, 0.3]}}]}]})");
        // A row of walls along the road, end to end.
        for (int i = 1; i < 20; ++i) {
            engine().scene().instantiate(find("Wall"), {-1.2f, 1.5f, 10.0f * static_cast<float>(i)},
                                         Quat(1, 0, 0, 0));
        }
        const Image8 img = frames(2);
        std::vector<float> shade;  // luma in the wall's shadow over luma on its lit side
        for (float z = 6; z <= 80; z += 2) {
            const Vec2 in = pixel_of({0.2f, 0, z}), out = pixel_of({5, 0, z});
            shade.push_back(
                mean(img, static_cast<int>(in.x), static_cast<int>(in.y), 0).luma() /
                std::max(mean(img, static_cast<int>(out.x), static_cast<int>(out.y), 0).luma(),
                         0.01f));
        }
        std::string seen;
        for (float v : shade)
            seen += std::to_string(v).substr(0, 4) + " ";
        SCOPED_TRACE(seen);
        EXPECT_LT(shade.front(), 0.8f) << "a shadow near the camera";
        EXPECT_GT(shade.back(), 0.97f) << "none past the range";
        for (size_t i = 1; i < shade.size(); ++i)
            EXPECT_LT(shade[i] - shade[i - 1], 0.12f) << "a step at " << 6 + 2 * i << " m";
    }
}

// A pool named "water" mirrors the sky toward the horizon and shows its own colour below the
// camera, where a plain sheet of the same colour looks the same everywhere; its waves move on
// medium and high and stand still on low.
TEST_F(Windowed, WaterMirrorsTheSkyAtAGrazingViewAndItsWavesMoveBeyondLow) {
    auto pool = [](const std::string& material) {
        return R"({"objects": [
          {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 4, 0],
           "euler": [20, 0, 0],
           "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3,
                           "far_clip": 1000}]},
          {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog": false,
            "sky_horizon": [0.8, 0.85, 0.95], "sky_top": [0.3, 0.5, 0.9]}]},
          {"id": "sun", "name": "Sun", "euler": [50, 200, 0], "components": [{"type": "Light"}]},
          {"id": "pool", "name": "Pool", "scale": [400, 1, 800],
           "components": [{"type": "MeshRenderer", "mesh": "plane",
             "material": {"name": ")" +
               material + R"(", "color": [0.15, 0.35, 0.65]}}]}]})";
    };
    for (GraphicsPreset preset : {GraphicsPreset::low, GraphicsPreset::medium}) {
        SCOPED_TRACE(graphics_preset_name(preset));
        GraphicsSettings settings = GraphicsSettings::of(preset);
        settings.cloud_octaves = 0;
        renderer().set_graphics(settings);
        load(pool("flat"));
        const Image8 plain = frames(2);
        const Vec2 below = pixel_of({0, 0, 8}), far = pixel_of({0, 0, 300});
        load(pool("water"));
        const Image8 water = frames(2);
        const Image8 later = frames(20);
        const auto at = [](const Image8& img, const Vec2& p) {
            return mean(img, static_cast<int>(p.x), static_cast<int>(p.y), 4);
        };
        EXPECT_GT(at(water, far).luma(), at(plain, far).luma() + 0.2f)
            << "the far water is bright with the sky";
        EXPECT_GT(at(water, far).luma(), at(water, below).luma() + 0.2f);
        EXPECT_LT(at(water, below).r, at(water, below).b - 0.15f) << "blue below the camera";
        const float moved = mean_abs_difference(water, later);
        if (preset == GraphicsPreset::low)
            EXPECT_LT(moved, 0.05f) << "still on low";
        else
            EXPECT_GT(moved, 0.2f) << "the waves move";
    }
}

// Each kind of run draws with what it needs, on every preset, with or without a point light in
// view: the crate's mesh-laid grey texture darkens it; the ground's world-laid stripes show
// above low and not on low; the untextured ground beside them keeps its plain colour; above
// low (where light is worked out per pixel) a blast's flash lights the ground beside the stripes
// while they still show.
TEST_F(Windowed, TexturedAndPlainRunsEachDrawWithWhatTheyNeed) {
    auto texture = [&](const std::string& name, int size, auto&& shade) {
        Image8 img;
        img.width = img.height = size;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (int c = 0; c < 3; ++c)
                    img.rgb.push_back(static_cast<std::uint8_t>(shade(x, y)));
        std::string error;
        ASSERT_TRUE(write_png(content_.file("textures/" + name), img, error)) << error;
    };
    std::filesystem::create_directories(content_.file("textures"));
    texture("grey.png", 4, [](int, int) { return 128; });
    texture("stripes.png", 8, [](int x, int) { return x < 4 ? 20 : 255; });
    auto scene = [](bool textured) {
        const std::string grey = textured ? R"(, "texture": "textures/grey.png")" : "";
        const std::string stripes =
            textured ? R"(, "texture": "textures/stripes.png", "texture_size": 2)" : "";
        return R"({"objects": [
          {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 5, -8], "euler": [28, 0, 0],
           "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3, "far_clip": 300}]},
          {"id": "sun", "name": "Sun", "euler": [45, 90, 0], "components": [{"type": "Light", "shadows": false}]},
          {"id": "left", "name": "Left", "position": [-5, 0, 0], "scale": [1, 1, 2],
           "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"color": [0.3, 0.6, 0.3]}}]},
          {"id": "right", "name": "Right", "position": [5, 0, 0], "scale": [1, 1, 2],
           "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"color": [0.6, 0.6, 0.6])" +
               stripes + R"(}}]},
          {"id": "crate", "name": "Crate", "position": [0, 0.5, 0],
           "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"color": [0.9, 0.6, 0.3])" +
               grey + R"(}}]},
          {"id": "blast", "name": "Blast", "position": [-3, 0.5, -1], "active": false,
           "components": [{"type": "Explosion", "duration": 1.0, "flash_time": 0.5, "radius": 2}]}]})";
    };
    // The stripes' contrast along a row of the right-hand ground.
    auto contrast = [&](const Image8& img) {
        const Vec2 a = pixel_of({2, 0, 2}), b = pixel_of({8, 0, 2});
        float lo = 1, hi = 0;
        for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
            const float l = mean(img, x, static_cast<int>(a.y), 0).luma();
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
        return hi - lo;
    };
    for (GraphicsPreset preset :
         {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high}) {
        SCOPED_TRACE(static_cast<int>(preset));
        GraphicsSettings settings = GraphicsSettings::of(preset);
        settings.cloud_octaves = 0;
        renderer().set_graphics(settings);
        Image8 shot[2];
        for (bool textured : {false, true}) {
            load(scene(textured));
            shot[textured] = frames(2);
        }
        const Vec2 face = pixel_of({0, 0.5f, -0.51f}), plain = pixel_of({-5, 0, 2});
        const auto at = [](const Image8& img, const Vec2& p) {
            return mean(img, static_cast<int>(p.x), static_cast<int>(p.y), 1);
        };
        EXPECT_LT(at(shot[1], face).luma(), at(shot[0], face).luma() - 0.1f)
            << "the grey texture darkens the crate";
        EXPECT_NEAR(at(shot[1], plain).luma(), at(shot[0], plain).luma(), 0.01f)
            << "the plain ground is the same beside textured runs";
        if (preset == GraphicsPreset::low)
            EXPECT_LT(contrast(shot[1]), 0.05f) << "low lays no detail in world space";
        else
            EXPECT_GT(contrast(shot[1]), 0.25f) << "the stripes show";

        const Vec2 lit = pixel_of({-3, 0, -2.5f});
        const float before = at(shot[1], lit).luma();
        SceneObject& copy = engine().scene().instantiate(find("Blast"));
        copy.set_active(true);
        const Image8 burst = frames(6);
        if (preset == GraphicsPreset::low) continue;  // lit at the ground's far corners only
        EXPECT_GT(at(burst, lit).luma(), before + 0.05f) << "the flash lights the ground";
        EXPECT_GT(contrast(burst), 0.25f)
            << "the stripes still show while a point light is in view";
    }
}

// Medium smooths the edges as the view is copied: the crate's tilted outline against the
// ground loses its hard steps (less contrast between neighbouring pixels), the rest unchanged;
// straight into the window at full size, and at half size, where the pixels without an edge
// are copied and only the others blended.
TEST_F(Windowed, SmoothedEdgesSoftenStepsAndLeaveFlatAreasAlone) {
    auto steps = [](const Image8& img) {
        double sum = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 1; x < img.width; ++x) {
                const auto* a = &img.rgb[(static_cast<size_t>(y) * img.width + x - 1) * 3];
                const int d = std::abs(a[0] - a[3]) + std::abs(a[1] - a[4]) + std::abs(a[2] - a[5]);
                sum += static_cast<double>(d) * d;
            }
        return sum;
    };
    const std::string scene =
        crate_scene(false, R"(, {"id": "tilted", "name": "Tilted", "position": [1.5, 0.6, 1],
        "euler": [0, 27, 0], "components": [{"type": "MeshRenderer",
        "material": {"color": [0.95, 0.95, 0.9]}}]})");
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        GraphicsSettings settings = GraphicsSettings::of(GraphicsPreset::medium);
        ASSERT_TRUE(settings.smooth_edges);
        settings.render_scale = scale;
        settings.cloud_octaves = 0;
        settings.smooth_edges = false;
        renderer().set_graphics(settings);
        load(scene);
        const Image8 hard = frames(2);
        settings.smooth_edges = true;
        renderer().set_graphics(settings);
        load(scene);
        const Image8 smooth = frames(2);
        EXPECT_LT(steps(smooth), steps(hard) * 0.9);
        const Vec2 flat = pixel_of({-6, 0, 6});
        EXPECT_NEAR(mean(smooth, static_cast<int>(flat.x), static_cast<int>(flat.y), 3).luma(),
                    mean(hard, static_cast<int>(flat.x), static_cast<int>(flat.y), 3).luma(),
                    0.01f);
        // Away from any edge the picture is the same to the pixel.
        for (int dx = -2; dx <= 2; ++dx) {  // in the clear sky at the top
            const Rgb a = mean(smooth, smooth.width / 2 + dx, 4, 0);
            const Rgb b = mean(hard, hard.width / 2 + dx, 4, 0);
            EXPECT_EQ(a.r, b.r);
            EXPECT_EQ(a.g, b.g);
            EXPECT_EQ(a.b, b.b);
        }
    }
}

TEST_F(Windowed, UnderAnOpaqueUiRectangleTheViewIsLeftOutAndEverythingBesideItIsTheSame) {
    // The window beside the covered part, pixel for pixel, as the whole view drew it.
    for (GraphicsPreset preset :
         {GraphicsPreset::low, GraphicsPreset::medium, GraphicsPreset::high}) {
        SCOPED_TRACE(graphics_preset_name(preset));
        GraphicsSettings settings = GraphicsSettings::of(preset);
        settings.clouds_move = false;
        settings.water_waves = false;
        renderer().set_graphics(settings);
        const std::string scene =
            crate_scene(true, R"(, {"id": "tilted", "name": "Tilted", "position": [1.5, 0.6, 1],
            "euler": [0, 27, 0], "components": [{"type": "MeshRenderer",
            "material": {"color": [0.95, 0.95, 0.9]}}]})");
        auto& source = engine().state<UiCoverSource>();
        source.find = nullptr;
        load(scene);
        const Image8 whole = frames(2);
        // Off the middle, over the crate's edges: a cover landing upside down or scaled
        // wrongly shows beside it.
        const int w = whole.width, h = whole.height;
        const UiCover cover{w / 5, h / 8, w / 2 + 7, h / 2 + 3, w, h};
        // The view's target is left holding a red wall: what is not drawn again stays red.
        load(crate_scene(false, R"(, {"id": "red", "name": "Red", "position": [0, 5, -6],
            "scale": [40, 40, 0.5], "components": [{"type": "MeshRenderer",
            "material": {"color": [1, 0, 0]}}]})"));
        frames(1);
        source.find = [cover] { return cover; };
        load(scene);
        const Image8 covered = frames(2);
        source.find = nullptr;
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x >= cover.x0 && x < cover.x1 && y >= cover.y0 && y < cover.y1) continue;
                const size_t i = (static_cast<size_t>(y) * w + x) * 3;
                for (int k = 0; k < 3; ++k)
                    if (whole.rgb[i + k] != covered.rgb[i + k]) {
                        ++differ;
                        break;
                    }
            }
        EXPECT_EQ(differ, 0);
        // A cover for another size of window is not this window's.
        source.find = [cover] {
            UiCover other = cover;
            other.width += 1;
            return other;
        };
        load(scene);
        EXPECT_EQ(mean_abs_difference(frames(2), whole), 0.0f);
        source.find = nullptr;
    }
}

// The draws of one pass in the last frame, from the running totals.
struct PassDraws {
    std::int64_t calls = 0, triangles = 0;
};
PassDraws pass_draws(const Renderer& r, const std::string& name) {
    for (const auto& p : r.totals().passes)
        if (p.name == name) return {p.draw_calls, p.triangles};
    return {};
}

// A row of 40 crates in front of the camera, 40 behind it and 40 beyond the shadowed range.
std::string crowd_scene() {
    std::string extra;
    for (int i = 0; i < 40; ++i) {
        const std::string x = std::to_string(i % 8 - 4), c = std::to_string(0.2 + 0.02 * i);
        extra += R"(, {"id": "front)" + std::to_string(i) + R"(", "name": "F", "position": [)" + x +
                 ", 0.5, " + std::to_string(2 + i / 8) +
                 R"(], "components": [{"type": "MeshRenderer",
                 "material": {"color": [)" +
                 c + R"(, 0.4, 0.3]}}]})";
        extra += R"(, {"id": "back)" + std::to_string(i) + R"(", "name": "B", "position": [)" + x +
                 ", 0.5, " + std::to_string(-20 - i / 8) +
                 R"(], "components": [{"type": "MeshRenderer"}]})";
        extra += R"(, {"id": "far)" + std::to_string(i) + R"(", "name": "D", "position": [)" + x +
                 ", 0.5, " + std::to_string(250 + i) +
                 R"(], "components": [{"type": "MeshRenderer"}]})";
    }
    return crate_scene(true, extra);
}

TEST_F(Windowed, OnlyWhatTheCameraAndTheSunSeeIsDrawnAndCopiesShareOneCall) {
    load(crowd_scene());
    frames(2);
    const PassDraws views0 = pass_draws(renderer(), "views"),
                    shadows0 = pass_draws(renderer(), "shadows");
    frames(1);
    const PassDraws views = {pass_draws(renderer(), "views").calls - views0.calls,
                             pass_draws(renderer(), "views").triangles - views0.triangles};
    const PassDraws shadows = {pass_draws(renderer(), "shadows").calls - shadows0.calls,
                               pass_draws(renderer(), "shadows").triangles - shadows0.triangles};
    // Seen: the ground, the crate and the 40 in front (the far row lies past the fog's end,
    // still inside the camera's range: culled by the frustum or not, it is one more batch).
    EXPECT_GE(renderer().stats().meshes, 42);
    EXPECT_LE(renderer().stats().meshes, 82) << "the 40 behind the camera are left out";
    // Sky, ground, and every box in one instanced call.
    EXPECT_EQ(views.calls, 3);
    EXPECT_LE(views.triangles, 1 + 2 * 2 + 82 * 12);
    // The sun's map covers the view's first 90 m: the far row casts nothing into it.
    EXPECT_LE(shadows.calls, 2);
    EXPECT_LE(shadows.triangles, 4 + 81 * 12);
    EXPECT_GE(shadows.triangles, 41 * 12);
}

TEST_F(Windowed, MinimapGroundIsDrawnOncePerSceneAndLeavesMovingThingsToTheirIcons) {
    // A still magenta slab under the map; a green ball on a body, and a cyan box with an
    // icon: only the slab is part of the ground map.
    const std::string extra = R"(, {"id": "map", "name": "Map", "components": [
        {"type": "Minimap", "target": "crate", "height": 40}]},
      {"id": "slab", "name": "Slab", "position": [-6, 0.05, 6], "scale": [6, 0.1, 6],
       "components": [{"type": "MeshRenderer", "material": {"color": [1, 0, 1], "emission": [1, 0, 1]}}]},
      {"id": "ball", "name": "Ball", "position": [6, 0.6, -6], "scale": [5, 1, 5],
       "components": [{"type": "RigidBody", "use_gravity": false, "is_kinematic": true},
                      {"type": "MeshRenderer", "material": {"color": [0, 1, 0], "emission": [0, 1, 0]}}]},
      {"id": "marked", "name": "Marked", "position": [6, 0.6, 6], "scale": [5, 1, 5],
       "components": [{"type": "MinimapIcon", "size": 0.1, "color": [1, 1, 0]},
                      {"type": "MeshRenderer", "material": {"color": [0, 1, 1], "emission": [0, 1, 1]}}]})";
    load(crate_scene(true, extra));
    const Image8 img = frames(2);
    auto* map = dynamic_cast<MinimapPass*>(renderer().find_pass("minimap"));
    ASSERT_NE(map, nullptr);
    const std::size_t made = map->tiles_made();
    EXPECT_GE(made, 1u);
    EXPECT_LE(made, 4u);
    frames(20);
    EXPECT_EQ(map->tiles_made(), made) << "the same tiles, laid again";

    const float side = std::round(std::min(img.width, img.height) * 0.26f);
    const float margin = std::round(std::min(img.width, img.height) * 0.02f);
    const float cx = img.width - margin - side / 2, cy = margin + side / 2;
    const float off = side / 2 * 6 / 20;  // 6 m of a 40-unit-high map
    auto at = [&](float east, float north) {
        return mean(img, static_cast<int>(cx + east * off), static_cast<int>(cy - north * off), 1);
    };
    const Rgb slab = at(-1, 1), ball = at(1, -1), marked = at(1, 1);
    EXPECT_TRUE(slab.r > 0.6f && slab.b > 0.6f && slab.g < 0.4f) << "the still slab is on the map";
    EXPECT_LT(ball.g, 0.6f) << "a body moves: it is not baked into the ground";
    EXPECT_FALSE(marked.g > 0.6f && marked.b > 0.6f) << "a marked thing shows as its icon only";

    // A new scene starts a new map.
    load(crate_scene(true, extra));
    frames(1);
    EXPECT_GT(map->tiles_made(), made);
}

// A map a kilometre and a half across (a plane's) is laid whole, from coarser tiles, with no
// more tiles than a walker's map.
TEST_F(Windowed, AWideMapIsLaidWholeFromCoarserTiles) {
    struct Reach {
        float metres;
        int level;
    };
    for (const Reach r : {Reach{85, 0}, Reach{380, 0}, Reach{390, 1}, Reach{1131, 2}})
        EXPECT_EQ(MinimapPass::level_for(r.metres), r.level) << r.metres << " m";

    load(R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 50, -80], "euler": [28, 0, 0],
       "components": [{"type": "Camera", "far_clip": 300}]},
      {"id": "land", "name": "Land", "position": [0, -0.05, 0], "scale": [4000, 0.1, 4000],
       "components": [{"type": "MeshRenderer", "material": {"color": [1, 0, 1], "emission": [1, 0, 1]}}]},
      {"id": "crate", "name": "Crate", "position": [130, 0.5, -70],
       "components": [{"type": "MeshRenderer", "mesh": "box"}]},
      {"id": "map", "name": "Map", "components": [
        {"type": "Minimap", "target": "crate", "height": 1600}]}]})");
    const Image8 img = frames(2);
    auto* map = dynamic_cast<MinimapPass*>(renderer().find_pass("minimap"));
    ASSERT_NE(map, nullptr);
    EXPECT_LE(map->tiles_made(), static_cast<std::size_t>(MinimapPass::kMaxTilesAcross *
                                                          MinimapPass::kMaxTilesAcross));
    const float side = std::round(std::min(img.width, img.height) * 0.26f);
    const float margin = std::round(std::min(img.width, img.height) * 0.02f);
    const float cx = img.width - margin - side / 2, cy = margin + side / 2;
    // The centre and near each corner and edge: the land, never the colour of no tile.
    for (const float east : {-0.9f, 0.0f, 0.9f})
        for (const float north : {-0.9f, 0.0f, 0.9f}) {
            const Rgb land = mean(img, static_cast<int>(cx + east * side / 2),
                                  static_cast<int>(cy - north * side / 2), 1);
            EXPECT_TRUE(land.r > 0.6f && land.b > 0.6f && land.g < 0.4f)
                << "at " << east << ", " << north << ": " << land.r << " " << land.g << " "
                << land.b;
        }
}

TEST_F(Windowed, FaderCoversEverythingAtOneAndNothingAtZero) {
    // With a minimap, so the cover is seen to lie over the corner image as well.
    load(crate_scene(true, R"(, {"id": "map", "name": "Map", "components": [
        {"type": "Minimap", "target": "crate"}]})"));
    const Image8 normal = frames(2);
    ScreenFader& fader = screen_fader(engine());
    fader.cover(0);
    const Image8 covered = frames(2);
    ASSERT_FLOAT_EQ(fader.opacity(), 1.0f);
    int bright = 0;
    for (std::uint8_t c : covered.rgb)
        if (c > 3) ++bright;
    EXPECT_EQ(bright, 0) << "the whole frame is black";
    fader.uncover(0);
    const Image8 uncovered = frames(2);
    ASSERT_FLOAT_EQ(fader.opacity(), 0.0f);
    EXPECT_LT(mean_abs_difference(uncovered, normal), 0.5f);
    // Half way: the frame is darker, not black.
    fader.cover(1.0f);
    const Image8 half = frames(30);
    const float ratio = mean(half, 320, 40, 8).luma() / mean(normal, 320, 40, 8).luma();
    EXPECT_GT(ratio, 0.3f);
    EXPECT_LT(ratio, 0.7f);
}

TEST_F(Windowed, MinimapDrawsItsIconsIntoTheTopRightCorner) {
    load(crate_scene(true, R"(, {"id": "map", "name": "Map", "components": [
        {"type": "Minimap", "target": "crate", "height": 40}]},
      {"id": "icon", "name": "Icon", "position": [4, 0, 4], "components": [
        {"type": "MinimapIcon", "color": [1, 0, 1], "size": 2}]})"));
    const Image8 img = frames(2);
    auto magenta = [](const Rgb& c) { return c.r > 0.8f && c.b > 0.8f && c.g < 0.3f; };
    int in_corner = 0, elsewhere = 0;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            if (!magenta(mean(img, x, y, 0))) continue;
            (x > img.width * 0.6f && y < img.height * 0.4f ? in_corner : elsewhere)++;
        }
    EXPECT_GT(in_corner, 3);
    EXPECT_EQ(elsewhere, 0);
    // The icon stands north-east of the target: right of and above the map's centre.
    const float side = std::round(std::min(img.width, img.height) * 0.26f);
    const float margin = std::round(std::min(img.width, img.height) * 0.02f);
    const float cx = img.width - margin - side / 2, cy = margin + side / 2;
    const float off = side / 2 * 4 / 20;  // 4 m of a 40-unit-high map
    EXPECT_TRUE(magenta(mean(img, static_cast<int>(cx + off), static_cast<int>(cy - off), 1)));
}

// The first frame of a scene also draws its kinds of run with the point-light programs, so
// that a blast's first flash finds them ready; those draws reach no pixel and no count: the
// first frame of a still scene (opaque, see-through and textured runs) is the second's.
TEST_F(Windowed, RunsDrawnAheadForPointLightsLeaveNoTrace) {
    std::filesystem::create_directories(content_.file("textures"));
    Image8 grey;
    grey.width = grey.height = 4;
    grey.rgb.assign(std::size_t{4} * 4 * 3, 128);
    std::string error;
    ASSERT_TRUE(write_png(content_.file("textures/grey.png"), grey, error)) << error;
    GraphicsSettings settings = GraphicsSettings::of(GraphicsPreset::medium);
    settings.cloud_octaves = 0;
    renderer().set_graphics(settings);
    load(R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 3, -6], "euler": [20, 0, 0],
       "components": [{"type": "Camera", "field_of_view": 60, "near_clip": 0.3, "far_clip": 300}]},
      {"id": "sun", "name": "Sun", "euler": [45, 30, 0], "components": [{"type": "Light", "shadows": false}]},
      {"id": "ground", "name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "plane",
       "material": {"color": [0.3, 0.6, 0.3], "texture": "textures/grey.png"}}]},
      {"id": "crate", "name": "Crate", "position": [-1, 0.5, 0],
       "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"color": [0.9, 0.6, 0.3]}}]},
      {"id": "glass", "name": "Glass", "position": [1, 0.5, -1],
       "components": [{"type": "MeshRenderer", "mesh": "box", "material": {"color": [0.5, 0.7, 0.9, 0.4]}}]}]})");
    const Image8 first = frames(1);
    const Renderer::Stats counted = renderer().stats();
    const Image8 second = frames(1);
    EXPECT_EQ(counted.draw_calls, renderer().stats().draw_calls);
    EXPECT_EQ(counted.triangles, renderer().stats().triangles);
    EXPECT_EQ(mean_abs_difference(first, second), 0.0f);
}

TEST_F(Windowed, ExplosionBurstsWithAFlashThatFades) {
    load(crate_scene(
        true, R"(, {"id": "blast", "name": "Blast", "position": [-3, 0.5, 0], "active": false,
        "components": [{"type": "Explosion", "duration": 1.0, "flash_time": 0.5, "radius": 2}]})"));
    const Vec2 at = pixel_of({-3, 0.8f, 0});
    const Vec2 ground = pixel_of({-3, 0, -1.5f});
    const Image8 before = frames(2);
    SceneObject& copy = engine().scene().instantiate(find("Blast"));
    copy.set_active(true);
    const Image8 burst = frames(6);
    EXPECT_GT(mean(burst, static_cast<int>(at.x), static_cast<int>(at.y), 3).luma(),
              mean(before, static_cast<int>(at.x), static_cast<int>(at.y), 3).luma() + 0.15f)
        << "glowing particles where the blast is";
    EXPECT_GT(
        mean(burst, static_cast<int>(ground.x), static_cast<int>(ground.y), 3).luma(),
        mean(before, static_cast<int>(ground.x), static_cast<int>(ground.y), 3).luma() + 0.05f)
        << "the flash lights the ground";
    const Image8 after = frames(70);
    EXPECT_LT(mean_abs_difference(after, before), 0.5f) << "gone once its time is up";
}

// A burst of pale spray and a steady stream of smoke: drawn over the ground where the emitter
// stands, on each preset with effects; the low preset leaves the emitters out.
TEST_F(Windowed, EmittersStreamWhereTheyStandAndLowLeavesThemOut) {
    struct Case {
        GraphicsPreset preset;
        bool drawn;
    };
    for (const Case c : {Case{GraphicsPreset::medium, true}, Case{GraphicsPreset::high, true},
                         Case{GraphicsPreset::low, false}}) {
        SCOPED_TRACE(graphics_preset_name(c.preset));
        renderer().set_graphics(GraphicsSettings::of(c.preset));
        load(crate_scene(true, R"(, {"id": "spray", "name": "Spray", "position": [-3, 0.5, 0],
          "components": [{"type": "ParticleEmitter", "rate": 200, "emission": 1, "burst": 60,
            "lifetime": 2, "velocity": [0, 0.3, 0], "spread": 0.3, "drag": 2, "size_start": 0.6,
            "size_end": 0.9, "color_start": [1, 1, 1, 0.9], "color_end": [1, 1, 1, 0.8]}]})"));
        const Vec2 at = pixel_of({-3, 0.7f, 0});
        SceneObject& spray = find("Spray");
        spray.set_active(false);
        const Image8 before = frames(2);
        spray.set_active(true);
        const Image8 during = frames(8);
        const float lift = mean(during, static_cast<int>(at.x), static_cast<int>(at.y), 3).luma() -
                           mean(before, static_cast<int>(at.x), static_cast<int>(at.y), 3).luma();
        if (c.drawn)
            EXPECT_GT(lift, 0.15f) << "pale particles where the emitter stands";
        else
            EXPECT_LT(std::fabs(lift), 0.02f) << "no particles on low";
        // Switched off, the stream dies out within its particles' lifetime.
        spray.get_component<ParticleEmitter>()->emission = 0;
        const Image8 after = frames(200);
        EXPECT_LT(mean_abs_difference(after, before), 0.5f) << "gone once the stream stops";
    }
}

// A body moving at 10 m/s drawn at 60 frames a second: the physics moves it in steps of
// 0.2 m every 0.02 s, some frames none and some one; the drawn placement moves 1/6 m every
// frame, one step behind.
TEST_F(Windowed, MovingBodiesAreDrawnBetweenPhysicsSteps) {
    load(R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 2, -10],
       "components": [{"type": "Camera"}]},
      {"id": "ball", "name": "Ball", "position": [0, 1, 0],
       "components": [{"type": "RigidBody", "use_gravity": false}, {"type": "SphereCollider"},
                      {"type": "MeshRenderer", "mesh": "sphere"},
                      {"type": "MeshRenderer", "mesh": "box"}]},
      {"id": "flag", "name": "Flag", "parent": "ball", "position": [0, 1, 0],
       "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})");
    SceneObject& ball = find("Ball");
    ball.get_component<RigidBody>()->set_velocity({10, 0, 0});
    frames(3);
    std::vector<float> drawn, raw;
    for (int i = 0; i < 12; ++i) {
        frames(1);
        drawn.push_back(renderer().drawn_matrix(ball)[3].x);
        raw.push_back(ball.transform().position().x);
        // A child moves with its parent's drawn placement.
        EXPECT_NEAR(renderer().drawn_matrix(find("Flag"))[3].x, drawn.back(), 1e-4f);
    }
    int still_frames = 0;
    for (size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i] - drawn[i - 1], 10.0f / 60.0f, 0.01f) << "frame " << i;
        if (raw[i] == raw[i - 1]) ++still_frames;
        EXPECT_LE(drawn[i], raw[i] + 1e-4f);
        EXPECT_GE(drawn[i], raw[i] - 0.2f - 1e-4f);
    }
    EXPECT_GT(still_frames, 0) << "the raw placement does stand still in some frames";
}

// Cameras draw by depth: the later one over the earlier one, without a sky of its own.
TEST_F(Windowed, CamerasDrawInDepthOrder) {
    const std::string scene = R"({"objects": [
      {"id": "a", "name": "A", "tag": "MainCamera", "position": [0, 0, -5],
       "components": [{"type": "Camera", "depth": DA}]},
      {"id": "b", "name": "B", "position": [100, 0, -5],
       "components": [{"type": "Camera", "depth": DB}]},
      {"id": "red", "name": "Red", "position": [0, 0, 0], "scale": [2, 2, 2],
       "components": [{"type": "MeshRenderer", "material": {"color": [1, 0, 0], "emission": [1, 0, 0]}}]},
      {"id": "blue", "name": "Blue", "position": [100, 0, 0], "scale": [1, 1, 1],
       "components": [{"type": "MeshRenderer", "material": {"color": [0, 0, 1], "emission": [0, 0, 1]}}]}]})";
    auto with = [&](const char* da, const char* db) {
        std::string s = scene;
        s.replace(s.find("DA"), 2, da);
        s.replace(s.find("DB"), 2, db);
        load(s);
        return mean(frames(1), 320, 180, 2);
    };
    const Rgb b_on_top = with("0", "1");
    EXPECT_GT(b_on_top.b, 0.8f);
    EXPECT_LT(b_on_top.r, 0.2f);
    const Rgb a_on_top = with("1", "0");
    EXPECT_GT(a_on_top.r, 0.8f);
    EXPECT_LT(a_on_top.b, 0.2f);
}

// A camera switched off for a while (a parking's bar filling) leaves its last view shown; a
// scene without any camera, or another scene, shows the plain clear colour.
TEST_F(Windowed, TheLastViewStaysWhileTheCamerasAreOffAndNotIntoAnotherScene) {
    const std::string scene = R"({"objects": [
      {"id": "a", "name": "A", "tag": "MainCamera", "position": [0, 0, -5],
       "components": [{"type": "Camera"}]},
      {"id": "red", "name": "Red", "position": [0, 0, 0], "scale": [2, 2, 2],
       "components": [{"type": "MeshRenderer", "material": {"color": [1, 0, 0], "emission": [1, 0, 0]}}]}]})";
    load(scene);
    EXPECT_GT(mean(frames(2), 320, 180, 2).r, 0.8f) << "drawn through the camera";
    SceneObject* camera = engine().scene().find("A");
    ASSERT_NE(camera, nullptr);
    camera->set_active(false);
    EXPECT_GT(mean(frames(3), 320, 180, 2).r, 0.8f) << "kept while the camera is off";
    camera->set_active(true);
    EXPECT_GT(mean(frames(1), 320, 180, 2).r, 0.8f);

    // A view left undrawn under an opaque UI rectangle is kept only while that stays covered.
    auto& source = engine().state<UiCoverSource>();
    const UiCover cover{200, 100, 320, 260, 640, 360};  // the red box's left half
    source.find = [cover] { return cover; };
    EXPECT_GT(mean(frames(1), 350, 180, 2).r, 0.8f) << "drawn beside the cover";
    camera->set_active(false);
    EXPECT_GT(mean(frames(2), 350, 180, 2).r, 0.8f) << "kept under the same cover";
    source.find = nullptr;
    EXPECT_LT(mean(frames(1), 350, 180, 2).r, 0.2f) << "cleared once it is uncovered";
    camera->set_active(true);
    EXPECT_GT(mean(frames(1), 320, 180, 2).r, 0.8f) << "drawn whole again";

    engine().load_scene_text("Other", R"({"objects": [
      {"id": "c", "name": "C", "components": [{"type": "Camera", "enabled": false}]}]})",
                             "other.json");
    EXPECT_LT(mean(frames(2), 320, 180, 2).r, 0.2f) << "not carried into another scene";
    load(
        R"({"objects": [{"id": "red", "name": "Red", "components": [{"type": "MeshRenderer"}]}]})");
    EXPECT_LT(mean(frames(2), 320, 180, 2).r, 0.2f) << "a scene without cameras is cleared";
}

// The aeroplane's camera: near 5, far 2500. A runway lying 5 cm over the ground stays
// whole on the screen out to 2 km (on the preset whose view reaches that far).
TEST_F(Windowed, LongClipRangeKeepsNearlyFlushSurfacesApart) {
    renderer().set_graphics(GraphicsSettings::of(GraphicsPreset::high));
    load(R"({"objects": [
      {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 30, 0], "euler": [2, 0, 0],
       "components": [{"type": "Camera", "near_clip": 5, "far_clip": 2500}]},
      {"id": "env", "name": "Env", "components": [{"type": "Environment", "fog": false}]},
      {"id": "ground", "name": "Ground", "scale": [500, 1, 500],
       "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"color": [0, 1, 0], "emission": [0, 1, 0]}}]},
      {"id": "runway", "name": "Runway", "position": [0, 0.05, 1250], "scale": [20, 1, 250],
       "components": [{"type": "MeshRenderer", "mesh": "plane", "material": {"color": [0, 0, 0], "emission": [0.5, 0, 0.5]}}]}]})");
    const Image8 img = frames(1);
    int green = 0, samples = 0;
    for (float z : {1000.0f, 1500.0f, 2000.0f}) {
        const Vec2 p = pixel_of({0, 0.05f, z});
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgb c = mean(img, static_cast<int>(p.x) + dx, static_cast<int>(p.y), 0);
            if (c.g > c.r) ++green;
            ++samples;
        }
    }
    EXPECT_EQ(green, 0) << "ground showing through the runway in " << green << " of " << samples;
}

TEST_F(Windowed, ResizingRendersAtEachSizeWithoutGlErrors) {
    load(crate_scene(true));
    const int errors_before = window_->gl_error_count();
    for (auto [w, h] : {std::pair{640, 360}, std::pair{1920, 1080}, std::pair{640, 360}}) {
        window_->set_size(w, h);
        window_->pump_events();
        const Image8 img = frames(2);
        EXPECT_EQ(img.width, w);
        EXPECT_EQ(img.height, h);
        EXPECT_GT(mean(img, w / 2, 4, 3).b, 0.5f) << "sky drawn at " << w << "x" << h;
    }
    EXPECT_EQ(window_->gl_error_count(), errors_before);
    EXPECT_EQ(errors_before, 0);
}

TEST_F(Windowed, ClosingTheWindowEndsTheLoopWithStatusZero) {
    load(crate_scene(false));
    GameLoopOptions options;  // no frame limit: only the close ends it
    options.fixed_dt = 1.0f / 60.0f;
    int frames_seen = 0;
    const int id = window_->add_frame_listener([&](const FrameTiming& t) {
        ++frames_seen;
        EXPECT_GE(t.total_ms, t.present_ms);
        if (frames_seen == 300) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    int seen_by_listener = 0;
    const int ev = window_->add_event_listener([&](const SDL_Event& e) {
        if (e.type == SDL_QUIT) ++seen_by_listener;
    });
    EXPECT_EQ(run_game_loop(engine(), *window_, options), 0);
    window_->remove_frame_listener(id);
    window_->remove_event_listener(ev);
    EXPECT_EQ(frames_seen, 300);
    EXPECT_EQ(seen_by_listener, 1) << "other backends see the events first";
    EXPECT_TRUE(window_->close_requested());
    window_->cancel_close();
}

// On software GL the loop holds each frame's swap back until the next frame draws into the
// window; once the loop is over nothing is held back, also when a frame throws, so no call into
// the ended loop stays with the engine for its next frames.
TEST_F(Windowed, NoSwapIsHeldBackOnceTheLoopEnds) {
    load(crate_scene(false));
    frames(3);
    EXPECT_FALSE(engine().state<DeferredPresent>().pending);

    GameLoopOptions options;
    options.frames = 5;
    options.fixed_dt = 1.0f / 60.0f;
    int steps = 0;
    options.after_step = [&] {
        if (++steps == 2) throw std::runtime_error("a frame fails");
        return true;
    };
    EXPECT_THROW(run_game_loop(engine(), *window_, options), std::runtime_error);
    EXPECT_FALSE(engine().state<DeferredPresent>().pending);
    // The next loop's frames draw and show as before.
    const Image8 img = frames(2);
    EXPECT_GT(mean(img, img.width / 2, 4, 3).b, 0.5f) << "sky drawn";

    // While the passes are timed (each waits for the GL) no swap is held back: it would be
    // timed with the next frame's first pass.
    for (bool timed : {false, true}) {
        renderer().set_pass_timing(timed);
        int held = 0;
        const int id = window_->add_frame_listener(
            [&](const FrameTiming&) { held += engine().state<DeferredPresent>().pending ? 1 : 0; });
        frames(3);
        window_->remove_frame_listener(id);
        EXPECT_EQ(held, timed || !window_->software_gl() ? 0 : 3) << (timed ? "timed" : "untimed");
    }
    renderer().set_pass_timing(false);
}

// What the X server shows, read in each frame once that frame is drawn, is the frame before it
// as the GL drew it (read from the back buffer before its swap), and once the loop is over its
// last frame; with a 3D view and without one (the window cleared). On software GL the loop
// holds each swap back into the next frame: a swap made at the wrong moment or on the wrong
// buffers would leave the screen black or behind while the back buffer reads right.
TEST_F(Windowed, TheScreenShowsEachFrameAsDrawn) {
    const std::string no_camera = R"({"objects": [
      {"id": "crate", "name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})";
    Image8 before;
    for (const std::string& scene : {crate_scene(false), no_camera}) {
        SCOPED_TRACE(scene == no_camera ? "no camera" : "a 3D view");
        load(scene);
        std::vector<Image8> shown, drawn;
        GameLoopOptions options;
        options.frames = 6;
        options.fixed_dt = 1.0f / 60.0f;
        options.after_step = [&] {
            shown.push_back(test::screen_pixels());
            drawn.push_back(window_->read_pixels());
            Transform& crate = find("Crate").transform();  // each frame differs from the last
            crate.set_position(crate.position() + Vec3(0.4f, 0, 0));
            return true;
        };
        EXPECT_EQ(run_game_loop(engine(), *window_, options), 0);
        const Image8 last = test::screen_pixels();
        ASSERT_EQ(shown.size(), 6u);
        ASSERT_FALSE(shown[0].rgb.empty()) << "the X server lets the window be read";
        if (!before.rgb.empty()) {
            EXPECT_EQ(mean_abs_difference(shown[0], before), 0.0f) << "the last scene's last frame";
        }
        for (size_t k = 1; k < shown.size(); ++k) {
            EXPECT_EQ(mean_abs_difference(shown[k], drawn[k - 1]), 0.0f) << "frame " << k;
            if (scene != no_camera) {
                EXPECT_GT(mean_abs_difference(drawn[k], drawn[k - 1]), 0.0f) << "frame " << k;
            }
        }
        EXPECT_EQ(mean_abs_difference(last, drawn.back()), 0.0f) << "the loop's last frame";
        EXPECT_GT(mean(last, 320, 180, 40).luma(), 0.02f) << "not black";
        before = last;
    }
    SDL_HideWindow(SDL_GL_GetCurrentWindow());  // as the other cases have it
}

// A scene that names a missing model is refused as it loads, before it replaces anything: at
// start-up the error names file and object; later the running scene stays and the error is
// logged.
TEST_F(Windowed, MissingModelRefusesTheSceneAtLoad) {
    load(crate_scene(false));
    const std::string broken = R"({"objects": [{"id": "t", "name": "Truck",
        "components": [{"type": "MeshRenderer", "mesh": "models/truck.glb"}]}]})";
    try {
        engine().load_scene_text("Broken", broken, "broken.json");
        FAIL() << "loaded";
    } catch (const SceneError& e) {
        EXPECT_EQ(std::string(e.what()), content_.file("models/truck.glb") +
                                             ": cannot read the model of object 'Truck' "
                                             "(MeshRenderer.mesh): no such file");
    }
    EXPECT_EQ(engine().scene().name(), "Test");
    EXPECT_NE(engine().scene().find("Crate"), nullptr) << "the running scene is whole";
    frames(1);
}

// The first start measures and keeps its choice; the setting rules later starts and applies
// when it changes; the command line wins for its run and leaves the setting alone.
TEST_F(Windowed, FirstStartChoosesAPresetThatTheSettingsKeep) {
    SettingsStore& store = SettingsStore::of(engine());
    ASSERT_FALSE(store.get().graphics);
    apply_graphics_choice(engine(), renderer(), std::nullopt);
    ASSERT_TRUE(store.get().graphics) << "measured and kept";
    EXPECT_EQ(renderer().graphics().preset, *store.get().graphics);

    Settings s = store.get();
    s.graphics = GraphicsPreset::high;
    store.set(s);
    EXPECT_EQ(renderer().graphics().preset, GraphicsPreset::high);
    EXPECT_EQ(renderer().graphics().samples, 4);

    apply_graphics_choice(engine(), renderer(), GraphicsPreset::low);
    EXPECT_EQ(renderer().graphics().preset, GraphicsPreset::low);
    EXPECT_EQ(store.get().graphics, GraphicsPreset::high);

    // Slower machines get less.
    EXPECT_EQ(preset_for_fill(0.05), GraphicsPreset::high);
    EXPECT_EQ(preset_for_fill(50.0), GraphicsPreset::low);
}

}  // namespace
}  // namespace te
