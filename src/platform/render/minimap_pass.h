#pragma once
// A top-down map in a corner of the window with icons on it. The ground under the map (ground,
// roads, water, buildings: whatever stands still) is drawn once per scene, tile by tile as the
// map first reaches it; each frame only lays the tiles and the icons. What to show comes from
// outside (the minimap package hands it over through a source), so the renderer knows nothing
// of where the map's centre or its icons come from.
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/render/render_pass.h"

namespace te {

enum class MapIconShape { dot, arrow, square, diamond };

struct MapIcon {
    Vec2 position{0};   // on the map: -1..1 left to right and bottom to top
    float heading = 0;  // degrees clockwise from the map's up
    Color color{1, 1, 1, 1};
    float size = 1;
    MapIconShape shape = MapIconShape::dot;
};

// The map as it is to be drawn this frame.
struct MinimapFrame {
    Vec3 centre{0};
    float heading = 0;        // the world heading that is up on the map, degrees
    float half_size = 75.0f;  // metres from the centre to an edge
    std::vector<MapIcon> icons;
};

struct MinimapSource {
    // Fills the frame (its icon list is kept between frames); false: no map now.
    std::function<bool(MinimapFrame&)> frame;
    // Whether an object belongs on the ground map (unset: everything that does not move).
    std::function<bool(const SceneObject&)> on_map;
};

class MinimapPass : public RenderPass {
  public:
    // Tiles of the finest level are kTileMetres across; each level up doubles that. A map is
    // laid from the finest level whose tiles it meets at most kMaxTilesAcross of on a side, so
    // a plane's kilometre-wide map is as whole as a walker's and costs as many draws.
    static constexpr float kTileMetres = 256.0f;
    static constexpr int kMaxTilesAcross = 4;
    static constexpr std::size_t kMaxTiles = 48;
    // The level whose tiles lay a map reaching `reach` metres from its centre on each side.
    static int level_for(float reach);
    static float tile_metres(int level) { return kTileMetres * static_cast<float>(1 << level); }

    explicit MinimapPass(MinimapSource source) : source_(std::move(source)) {}
    ~MinimapPass() override;
    const char* name() const override { return "minimap"; }
    int order() const override { return 100; }
    void scene_changed(RenderContext& context) override;
    void after_views(RenderContext& context) override;

    std::size_t tiles_made() const { return tiles_made_; }

  private:
    struct Tile {
        GLuint texture = 0;
        std::uint64_t used = 0;
    };
    GLuint tile(RenderContext& context, int level, int x, int z);
    void drop_tiles();

    MinimapSource source_;
    MinimapFrame frame_;
    std::map<std::array<int, 3>, Tile> tiles_;  // by level, x, z
    std::size_t tiles_made_ = 0;
    std::uint64_t frames_ = 0;
    int tile_size_ = 0;
    GLuint fbo_ = 0, depth_ = 0;
    std::vector<std::uint32_t> chosen_, clear_;
    std::vector<QuadVertex> quads_, discs_, flat_;
};

}  // namespace te
