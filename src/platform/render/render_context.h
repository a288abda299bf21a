#pragma once
// What the renderer's passes draw with: the GPU copies of models and textures, the programs,
// the frame's drawable meshes with their drawn placements and bounds, culling against a view,
// batched (instanced) mesh drawing, screen quads, and the counters every draw goes through.
// GL calls stay within what OpenGL ES 3.0 / WebGL2 also has, unless guarded.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/assets/asset_cache.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/gl_program.h"
#include "platform/render/graphics.h"

namespace te {

// Sorts a short list keeping equal ones in their order, as std::stable_sort does, without the
// buffer std::stable_sort takes from the heap on every call (the frame allocates nothing).
template <class It, class Less>
void stable_sort_few(It first, It last, Less less) {
    for (It i = first; i != last; ++i)
        for (It j = i; j != first && less(*j, *(j - 1)); --j)
            std::iter_swap(j, j - 1);
}

class Camera;
class MeshRenderer;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;  // indices
    bool two_sided = false;
    Vec3 centre{0};  // of the model's box
    Vec3 half{0};    // half its size
};

// Planes a view sees between, for culling boxes.
struct Frustum {
    std::array<Vec4, 6> planes{};
    static Frustum of(const Mat4& view_proj, bool zero_to_one);
    bool sees(const Vec3& centre, const Vec3& half) const;
};

// One view to draw from: a camera, the sun, or the minimap's eye.
struct View {
    Mat4 view{1};
    Mat4 proj{1};
    Mat4 view_proj{1};
    Vec3 position{0};
    Vec3 forward{0, 0, 1};
    float near_clip = 0.3f;
    float far_clip = 1000;
    Frustum frustum;
};
View make_view(const Vec3& position, const Quat& rotation, const Mat4& proj, float near_clip,
               float far_clip, bool zero_to_one);

// A mesh renderer as it is drawn this frame.
struct DrawItem {
    const MeshRenderer* renderer = nullptr;
    const SceneObject* object = nullptr;
    const GpuMesh* mesh = nullptr;
    GLuint texture = 0;
    Mat4 model{1};
    Vec3 centre{0};  // world box
    Vec3 half{0};
    bool mirrored = false;  // one negative scale axis turns the winding round
    bool see_through = false;
    bool casts = true;
    bool moving = false;  // on or under a rigid body
    float world_uv = 0;   // 1 / its material's texture_size, 0 for mesh UVs
    bool water = false;   // its material is named "water": waves and the sky's reflection
    float distance = 0;   // from the view, for see-through order
};

struct QuadVertex {
    Vec4 position;
    Vec2 uv;
    Vec4 color;
};

enum class QuadShape { textured = 0, soft_disc = 1, hard_disc = 2 };

// Sky, ambient light and fog for a view, from the scene's Environment or the camera.
struct Look {
    Vec3 sky_top{0}, sky_horizon{0}, sky_below{0}, ambient_sky{0}, ambient_ground{0}, fog_color{0};
    bool fog = true;
    float fog_start = 0, fog_end = 0, shadow_distance = 90;
    // The sky's colour at the horizon: the fog's while there is fog, so fogged objects fade
    // into the sky behind them.
    Vec3 haze() const { return fog ? fog_color : sky_horizon; }
};

// The light of the first enabled directional Light; a scene without one gets an afternoon
// sun from the south-west, so nothing is drawn flat by accident.
struct Sun {
    bool on = false;
    Vec3 direction{0, -1, 0};
    Vec3 color{1};  // linear, times the intensity
    bool shadows = true;
};

// What the mesh program reads besides the meshes: filled by the view and its passes.
struct Lighting {
    Sun sun;
    bool shadows = false;
    Mat4 light_matrix{1};
    // 0 while no shadow map is drawn: a depth texture then stands in, as the shadow sampler
    // must always meet one (WebGL refuses the draw otherwise, even when nothing reads it).
    GLuint shadow_map = 0;
    float shadow_texel = 0;
    int shadow_taps = 1;
    float shadow_distance = 0;  // metres of view the map covers; shadows fade out before it
    bool fog = true;
    int point_lights = 0;  // at most this many
};

// Draw calls and triangles submitted.
struct DrawCounters {
    std::int64_t draw_calls = 0;
    std::int64_t triangles = 0;
};

// Which of a program's uniforms the renderer sets, looked up once at start.
struct MeshUniforms {
    GLint view_proj = -1, light_matrix = -1, has_sun = -1, sun_direction = -1, sun_color = -1,
          sun_glow = -1, haze = -1, sky_top = -1, ambient_sky = -1, ambient_ground = -1,
          shadows = -1, shadow_texel = -1, shadow_taps = -1, shadow_fade = -1, camera_position = -1,
          fog = -1, fog_range = -1, point_count = -1, has_texture = -1, two_sided = -1, water = -1,
          wave_time = -1, world_uv = -1;
    static constexpr int kMaxPoints = 8;
    std::array<GLint, kMaxPoints> point_position{}, point_color{};
};

class RenderContext {
  public:
    explicit RenderContext(Engine& engine);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    Engine& engine;
    AssetCache assets;
    GraphicsSettings settings;
    int width = 1280, height = 720;
    bool zero_to_one = false;  // reversed depth through glClipControl
    DrawCounters counters;

    // Every active, enabled mesh renderer with a model, as drawn this frame (collect()).
    const std::vector<DrawItem>& items() const { return items_; }
    void collect();

    // Indices of the items this view sees (and, when `shadow_casters`, only those casting),
    // within `max_distance` of the view's position.
    void cull(const View& view, std::vector<std::uint32_t>& out, bool shadow_casters,
              float max_distance = 1e30f) const;

    // Draws the chosen items with the mesh program (lit; uniforms of set_lighting) or the
    // depth program, one instanced call per run of the same mesh, texture and winding.
    // `sort` groups the whole list first and draws the groups nearest first (opaque);
    // see-through lists keep their order.
    void draw_lit(std::vector<std::uint32_t>& chosen, bool sort);
    // Draws, into no pixel and uncounted, the runs in `chosen` of a kind the programs with
    // point lights have not yet drawn in the view's `state` (0 opaque, 1 see-through, as bound
    // now), while the view has no point light: software GL turns a program into machine code
    // for what it draws at its first draw of it, which stalled the frame of a blast's first
    // flash by a third of a second. Once for each kind, until the programs change.
    void warm_point_lights(const std::vector<std::uint32_t>& chosen, int state);
    void draw_depth(std::vector<std::uint32_t>& chosen, const Mat4& view_proj);
    void set_lighting(const View& view, const Look& look, const Lighting& lighting);
    // The chosen items' meshes placed by `models` (one each) in one flat colour (linear, lit as
    // a face turned up is by the last set_lighting, without fog), fading out between `fade`'s
    // two distances from the camera (0, 0: not at all).
    void draw_flat(const std::vector<std::uint32_t>& chosen, const std::vector<Mat4>& models,
                   const Vec4& colour, const Vec2& fade = Vec2(0));

    // Quads whose positions go through `view_proj` (identity: clip space).
    void draw_quads(const QuadVertex* v, std::size_t count, const Mat4& view_proj, QuadShape shape,
                    GLuint texture);
    void draw_quads(const std::vector<QuadVertex>& v, const Mat4& view_proj, QuadShape shape,
                    GLuint texture) {
        draw_quads(v.data(), v.size(), view_proj, shape, texture);
    }
    // A rectangle in pixels from the top left of a vw×vh target, as two triangles.
    static void screen_rect(std::vector<QuadVertex>& out, float x0, float y0, float x1, float y1,
                            const Vec4& color, int vw, int vh);
    void draw_sky(const View& view, const Look& look, const Sun& sun);
    // The bound target filled with `texture` (a w×h picture), its edges smoothed: all in one
    // draw (`whole`), or in two with the stencil the caller sets up: `find` copies the pixels
    // without an edge and discards the others, `blend` smooths the ones `find` left.
    enum class SmoothPass { whole, find, blend };
    void draw_smoothed(GLuint texture, int w, int h, SmoothPass pass = SmoothPass::whole);

    Mat4 perspective(float fov_degrees, float aspect, float near_clip, float far_clip) const;
    Mat4 ortho(float half_w, float half_h, float near_clip, float far_clip) const;
    // Clear value and comparison for this depth convention.
    double depth_clear() const { return zero_to_one ? 0.0 : 1.0; }
    GLenum depth_less() const { return zero_to_one ? GL_GEQUAL : GL_LEQUAL; }

    Look look(const Camera* camera) const;
    Sun find_sun() const;

    void count_draw(std::int64_t triangles) {
        ++counters.draw_calls;
        counters.triangles += triangles;
        if (software_) {
            queued_ += triangles;
            if (queued_ >= kPiece) hand_over();
        }
    }

    // The placement to draw: set by the renderer, which knows the bodies' past steps.
    std::function<Mat4(const SceneObject&)> placement;

  private:
    // Software GL rasterizes a frame's draws only when they are flushed, after its own thread
    // has shaded and binned them all; handing them over in pieces lets its raster threads
    // start on the first while the rest are submitted.
    // Pieces of about 2000 triangles paid best on the low preset (1000 to 3000 alike; much
    // smaller ones pay each flush's hand-over, much larger ones start the raster late).
    static constexpr std::int64_t kPiece = 2000;
    void hand_over();  // starts the rasterizer on what is queued
    bool software_ = false;
    std::int64_t queued_ = 0;  // triangles submitted since the last hand-over
    struct Instance {
        float model[16];
        float normal[9];
        float color[4];
        float emission[3];
    };
    struct MeshVariant {
        bool shadow_map = false, waves = false, per_vertex = false;
        int point_lights = 0;
        bool operator==(const MeshVariant&) const = default;
    };
    void build_mesh_program();
    static MeshUniforms locate_mesh_uniforms(GlProgram& program);
    // The uniforms of one mesh program, which is in use (the point lights from points_).
    void set_lighting(const MeshUniforms& u, const View& view, const Look& look,
                      const Lighting& lighting, int point_count);
    const GpuMesh* upload(const MeshData& data);
    GLuint upload(const ImageRGBA& image);
    const GpuMesh* mesh_for(const MeshRenderer& r);
    GLuint texture_for(const MeshRenderer& r);
    void log_error_once(const std::string& text);
    void bind_instances(const GpuMesh& mesh, std::size_t first);
    static bool same_run(const DrawItem& first, const DrawItem& next, bool lit);
    struct Run {
        float distance;  // squared, of the nearest member's centre from the camera
        std::uint32_t begin, end;
    };
    std::vector<Run> runs_;  // reused from frame to frame
    std::vector<std::uint32_t> ordered_;
    void draw_runs(const std::vector<std::uint32_t>& chosen, bool lit,
                   const std::vector<Mat4>* models = nullptr, bool flat = false);

    GlProgram depth_program_, sky_program_, quad_program_, flat_program_;
    std::array<GlProgram, 3> smooth_programs_;  // by SmoothPass
    std::array<GLint, 3> smooth_texel_{};
    struct FlatUniforms {
        GLint view_proj = -1, colour = -1, camera = -1, fade = -1;
    } flat_u_;
    // What the last set_lighting gives a face turned up (linear), and where it looks from.
    Vec3 up_light_{1};
    Mat4 lit_view_proj_{1};
    Vec3 lit_camera_{0};
    // The mesh programs by what a run needs (see kMeshFragment), in two sets: with the point
    // lights and without, for views that have none. Lit at the vertices (low) only the set
    // with the point lights (worked out per vertex, they cost little).
    enum Surface { kWater, kTextured, kPlain, kSurfaces };
    struct MeshProgram {
        GlProgram program;
        MeshUniforms u;
    };
    std::array<std::array<MeshProgram, kSurfaces>, 2> mesh_programs_;  // [lights][surface]
    int lights_ = 1;  // the set the last set_lighting chose
    // The program for a run like `first` in that set: the nearest built one that has all it needs.
    // `fogged`: some pixel of the run may lie in the fog.
    MeshProgram& program_for(const DrawItem& first, bool fogged = true);
    // Lit at the vertices, the same programs without the fog, for runs nearer than it begins.
    std::array<MeshProgram, kSurfaces> clear_air_;
    float fog_from_ = 3e18f;  // metres from the camera where the last set_lighting's fog begins
    static Surface surface_of(const DrawItem& item) {
        return item.water ? kWater : item.texture ? kTextured : kPlain;
    }
    std::unordered_set<std::uint64_t> warm_;  // the kinds of run drawn with point lights, by state
    std::vector<std::uint32_t> warming_;
    View warm_view_;  // the last view without point lights, as set_lighting had it
    Look warm_look_;
    Lighting warm_lighting_;
    MeshVariant mesh_variant_;
    struct SkyUniforms {
        GLint inverse = -1, camera = -1, top = -1, haze = -1, below = -1, sun_direction = -1,
              sun_color = -1, sun_glow = -1, cloud_octaves = -1, cloud_offset = -1;
    } sky_u_;
    GLint quad_view_proj_ = -1, quad_shape_ = -1, depth_view_proj_ = -1;
    std::unordered_map<const MeshData*, GpuMesh> gpu_meshes_;
    std::unordered_map<const ImageRGBA*, GLuint> gpu_textures_;
    GLint mip_filter_ = GL_LINEAR_MIPMAP_LINEAR;  // of every mesh texture, by the preset
    GLuint white_texture_ = 0, no_shadow_texture_ = 0, empty_vao_ = 0, quad_vao_ = 0, quad_vbo_ = 0,
           instance_vbo_ = 0;
    std::size_t instance_capacity_ = 0, quad_capacity_ = 0;
    std::vector<DrawItem> items_;
    std::vector<Instance> instances_;
    std::set<std::string> logged_;
    struct Point {
        Vec3 position;
        float range;
        Vec3 color;
        float distance;
    };
    std::vector<Point> points_;
};

}  // namespace te
