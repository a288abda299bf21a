// The model reader: glTF 2.0 text files (.gltf) with their buffers in files beside them, as
// scripts/make_models.py writes them. Every index, offset and count is checked against what it
// points into before a byte is read, so a broken or hostile file is refused with its reason.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/mesh_data.h"
#include "platform/core/files.h"
#include "platform/core/json_text.h"

namespace te {
namespace {

constexpr std::size_t kMaxModelText = std::size_t{16} * 1024 * 1024;
constexpr std::size_t kMaxBufferBytes = std::size_t{256} * 1024 * 1024;
constexpr std::size_t kMaxModelVertices = std::size_t{4} * 1024 * 1024;
// Three indices per vertex on average: 3 * 4,194,304 = 12,582,912. accessor() uses the same bound
// for its count, which keeps its size arithmetic small.
constexpr std::size_t kMaxModelIndices = std::size_t{3} * kMaxModelVertices;
// Limits the nesting of the JSON text, while kMaxNodeDepth limits the recursion of add_node; a
// flat node list can still describe a deep tree, so both are needed.
constexpr int kMaxModelJsonDepth = 64;
constexpr int kMaxNodeDepth = 64;

// The codes glTF uses for componentType.
constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123,
              kUnsignedInt = 5125, kFloat = 5126;
constexpr int kTriangles = 4;

// A refusal: the message names the part of the file (e.g. "accessors[3].count") and why.
struct Refused {
    std::string why;
};

// Calls can be nested for longer names: at(at("meshes", 0) + ".primitives", 1) gives
// "meshes[0].primitives[1]".
std::string at(const std::string& array, std::size_t i) {
    return array + "[" + std::to_string(i) + "]";
}

const Json* member(const Json& object, const char* key) {
    // A key that is present with the value null still gives a pointer, so it meets the caller's
    // type check instead of counting as absent.
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A whole number of the JSON text in [lo, hi]: not 1.5, not "1".
std::size_t whole(const Json& object, const char* key, const std::string& where, std::size_t lo,
                  std::size_t hi, std::optional<std::size_t> fallback = std::nullopt) {
    const Json* v = member(object, key);
    if (!v) {
        // The fallback is not held to the range. byteStride relies on this: a given value must be
        // from 4 to 252, a missing one becomes 0.
        if (fallback) return *fallback;
        throw Refused{where + "." + key + " is missing"};
    }
    // The sign is tested before the value is read as unsigned, because -1 would wrap round to a
    // huge number.
    if (!v->is_number_integer() ||
        (v->is_number_integer() && !v->is_number_unsigned() && v->get<std::int64_t>() < 0) ||
        v->get<std::uint64_t>() < lo || v->get<std::uint64_t>() > hi)
        throw Refused{where + "." + key + " must be a whole number from " + std::to_string(lo) +
                      " to " + std::to_string(hi)};
    return static_cast<std::size_t>(v->get<std::uint64_t>());
}

const Json& array_of(const Json& doc, const char* key) {
    // Static, so that the reference returned for a missing list stays valid after the call.
    static const Json empty = Json::array();
    const Json* v = member(doc, key);
    if (!v) return empty;
    if (!v->is_array()) throw Refused{std::string(key) + " must be a list"};
    return *v;
}

const Json& object_in(const Json& list, std::size_t i, const std::string& name) {
    // Only the type is checked here; the caller must already have held i against the list's size.
    if (!list[i].is_object()) throw Refused{at(name, i) + " must be an object"};
    return list[i];
}

std::size_t component_size(int type) {
    switch (type) {
        case kByte:
        case kUnsignedByte:
            return 1;
        case kShort:
        case kUnsignedShort:
            return 2;
        case kUnsignedInt:
        case kFloat:
            return 4;
        default:
            // Zero stands for an unknown code, and accessor() refuses it before dividing by the
            // size.
            return 0;
    }
}

std::size_t components_of(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4" || type == "MAT2") return 4;
    if (type == "MAT3") return 9;
    if (type == "MAT4") return 16;
    return 0;
}

struct Buffer {
    std::vector<std::uint8_t> bytes;
};

struct View {
    // A stride of 0 means that the elements lie packed one after another; accessor() replaces it
    // by the element's size.
    std::size_t buffer = 0, offset = 0, length = 0, stride = 0;
};

// An accessor checked to lie inside its view and buffer: elements can be read unchecked.
struct Accessor {
    // Points into the Reader's buffers_, which must not change while an accessor is in use. All
    // buffers are loaded before the first accessor is made.
    const std::uint8_t* first = nullptr;
    std::size_t count = 0, stride = 0, components = 0;
    int component_type = 0;
};

// A buffer's file: a plain relative name inside the model's folder.
std::string buffer_path(const std::string& model, const std::string& uri,
                        const std::string& where) {
    // The name is used exactly as written. Escapes such as %20 are not decoded, so a percent sign
    // is refused, and the colon rules out data URIs and schemes.
    if (uri.empty() || uri.front() == '/' || uri.find('\\') != std::string::npos ||
        uri.find(':') != std::string::npos || uri.find('%') != std::string::npos ||
        uri.find('\0') != std::string::npos)
        throw Refused{where + ".uri '" + uri +
                      "' must name a file beside the model (no folders above it, no data URIs)"};
    // Walks the name part by part between slashes. "a/../b.bin" is refused at its second part,
    // while "a..b.bin" passes, because only a whole part equal to ".." counts.
    std::size_t begin = 0;
    while (begin <= uri.size()) {
        const std::size_t end = std::min(uri.find('/', begin), uri.size());
        if (uri.compare(begin, end - begin, "..") == 0)
            throw Refused{where + ".uri '" + uri + "' lies outside the model's folder"};
        begin = end + 1;
    }
    // The model "models/car.gltf" and the name "car.bin" give "models/car.bin"; a model path
    // without a slash leaves the name alone.
    const std::size_t slash = model.find_last_of('/');
    return (slash == std::string::npos ? std::string() : model.substr(0, slash + 1)) + uri;
}

// Turns one parsed document into one MeshData. Buffers come first, then views, then meshes,
// because each step checks its offsets against what the step before has loaded. The lists are
// appended to and never emptied, so a Reader serves a single read().
class Reader {
  public:
    Reader(const std::string& path, const Json& doc) : path_(path), doc_(doc) {}

    MeshData read() {
        const Json* asset = member(doc_, "asset");
        if (!asset || !asset->is_object() || !member(*asset, "version") ||
            *member(*asset, "version") != "2.0")
            throw Refused{"not a glTF 2.0 file (asset.version is not \"2.0\")"};
        read_buffers();
        read_views();
        MeshData out;
        out.two_sided = true;  // the winding of a model is not ours to trust
        const Json& scenes = array_of(doc_, "scenes");
        if (scenes.empty()) {
            // No scene: every mesh as it is.
            const Json& meshes = array_of(doc_, "meshes");
            for (std::size_t m = 0; m < meshes.size(); ++m)
                add_mesh(out, m, glm::mat4(1));
        } else {
            // A missing scene index means scene 0. The list is known not to be empty here, so
            // size() - 1 cannot wrap.
            const std::size_t scene = whole(doc_, "scene", "the file", 0, scenes.size() - 1, 0);
            const Json& s = object_in(scenes, scene, "scenes");
            const Json* nodes = member(s, "nodes");
            if (nodes && !nodes->is_array())
                throw Refused{at("scenes", scene) + ".nodes must be a list"};
            if (nodes)
                for (const Json& n : *nodes)
                    add_node(out, node_index(n, at("scenes", scene) + ".nodes"), glm::mat4(1), 0);
        }
        // Triangles reach the result only through add_mesh, so this one test covers a scene
        // without nodes, nodes without meshes and meshes without primitives.
        if (out.indices.empty()) throw Refused{"the file holds no triangles"};
        out.compute_bounds();
        return out;
    }

  private:
    void read_buffers() {
        const Json& list = array_of(doc_, "buffers");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = at("buffers", i);
            const Json& b = object_in(list, i, "buffers");
            const std::size_t length = whole(b, "byteLength", where, 1, kMaxBufferBytes);
            const Json* uri = member(b, "uri");
            if (!uri || !uri->is_string())
                throw Refused{where + ".uri must name the buffer's file"};
            const std::string file = buffer_path(path_, uri->get<std::string>(), where);
            FileContents data = read_regular_file(file, kMaxBufferBytes);
            if (!data.ok())
                throw Refused{
                    where + " '" + uri->get<std::string>() + "': " +
                    (data.failure == FileContents::Failure::missing ? "no such file" : data.error)};
            // A file longer than its byteLength is accepted and cut to it, so views are later
            // checked against the declared length, not the length on disk.
            if (data.bytes.size() < length)
                throw Refused{where + " '" + uri->get<std::string>() + "' holds " +
                              std::to_string(data.bytes.size()) +
                              " bytes, less than its byteLength " + std::to_string(length)};
            data.bytes.resize(length);
            buffers_.push_back({std::move(data.bytes)});
        }
    }

    void read_views() {
        const Json& list = array_of(doc_, "bufferViews");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = at("bufferViews", i);
            const Json& v = object_in(list, i, "bufferViews");
            // Tested first, since with no buffers the upper bound size() - 1 below would wrap
            // round.
            if (buffers_.empty()) throw Refused{where + ".buffer: the file has no buffers"};
            View view;
            view.buffer = whole(v, "buffer", where, 0, buffers_.size() - 1);
            const std::size_t size = buffers_[view.buffer].bytes.size();
            view.offset = whole(v, "byteOffset", where, 0, size, 0);
            view.length = whole(v, "byteLength", where, 1, size);
            // Each value alone may fit while the sum does not: in a buffer of 100 bytes, offset 80
            // and length 30 both pass, but they end at 110. The sum cannot overflow, as neither
            // exceeds kMaxBufferBytes.
            if (view.offset + view.length > size)
                throw Refused{where + " (bytes " + std::to_string(view.offset) + " to " +
                              std::to_string(view.offset + view.length) + ") lies outside " +
                              at("buffers", view.buffer) + " of " + std::to_string(size) +
                              " bytes"};
            view.stride = whole(v, "byteStride", where, 4, 252, 0);
            if (view.stride % 4 != 0) throw Refused{where + ".byteStride must be a multiple of 4"};
            views_.push_back(view);
        }
    }

    // Checks every figure of one accessor, so that the callers' loops can step through first,
    // stride and count without tests of their own. The use text names the place that asked for it
    // and opens the message when the index is out of range.
    Accessor accessor(std::size_t index, const std::string& use) {
        const Json& list = array_of(doc_, "accessors");
        if (index >= list.size())
            throw Refused{use + " names accessor " + std::to_string(index) + " of " +
                          std::to_string(list.size())};
        const std::string where = at("accessors", index);
        const Json& a = object_in(list, index, "accessors");
        if (member(a, "sparse")) throw Refused{where + ": sparse accessors are not read"};
        if (views_.empty()) throw Refused{where + ".bufferView: the file has no buffer views"};
        const View& view = views_[whole(a, "bufferView", where, 0, views_.size() - 1)];
        Accessor out;
        // The upper bound only makes sure the value fits an int; component_size decides whether
        // the code is known.
        out.component_type = static_cast<int>(whole(a, "componentType", where, 0, 1u << 16));
        const std::size_t csize = component_size(out.component_type);
        if (csize == 0)
            throw Refused{where + ".componentType " + std::to_string(out.component_type) +
                          " is not a glTF component type"};
        const Json* type = member(a, "type");
        out.components = type && type->is_string() ? components_of(type->get<std::string>()) : 0;
        if (out.components == 0) throw Refused{where + ".type is not a glTF accessor type"};
        out.count = whole(a, "count", where, 1, kMaxModelIndices);
        const std::size_t offset = whole(a, "byteOffset", where, 0, view.length, 0);
        const std::size_t element = csize * out.components;
        out.stride = view.stride ? view.stride : element;
        // The offset must be a multiple of the component size both within the view and within the
        // buffer. For floats, a view at 2 with an accessor offset of 4 is refused, since 6 is not
        // a multiple of 4.
        if (offset % csize != 0 || (view.offset + offset) % csize != 0)
            throw Refused{where + ".byteOffset is not aligned to its components"};
        if (out.stride < element)
            throw Refused{where + ": elements of " + std::to_string(element) +
                          " bytes do not fit a stride of " + std::to_string(out.stride)};
        // count <= kMaxModelIndices and stride <= 252: no overflow.
        const std::size_t needed = offset + out.stride * (out.count - 1) + element;
        // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
        // stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
        if (needed > view.length)
            throw Refused{where + " (" + std::to_string(out.count) + " elements, " +
                          std::to_string(needed) + " bytes) lies outside its buffer view of " +
                          std::to_string(view.length) + " bytes"};
        out.first = buffers_[view.buffer].bytes.data() + view.offset + offset;
        return out;
    }

    static float read_float(const std::uint8_t* p) {
        float f;
        // Copied because the source is a plain byte array; reading it through a float pointer
        // would break the language's aliasing rules.
        std::memcpy(&f, p, sizeof f);
        return f;
    }

    std::vector<Vec3> vec3s(std::size_t index, const std::string& use) {
        const Accessor a = accessor(index, use);
        if (a.component_type != kFloat || a.components != 3)
            throw Refused{use + ": accessor " + std::to_string(index) +
                          " must hold VEC3 of 32-bit floats"};
        // Checked before the vector is allocated. accessor() alone would let through three times
        // as many, as its limit is the one for indices.
        if (a.count > kMaxModelVertices)
            throw Refused{use + ": more than " + std::to_string(kMaxModelVertices) + " vertices"};
        std::vector<Vec3> out(a.count);
        for (std::size_t i = 0; i < a.count; ++i) {
            // The step is the stride, which may be larger than the 12 bytes read when attributes
            // are interleaved.
            const std::uint8_t* p = a.first + i * a.stride;
            out[i] = {read_float(p), read_float(p + 4), read_float(p + 8)};
            // A NaN or an infinity let in here would spread to the bounds and the normals computed
            // from these values.
            if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y) || !std::isfinite(out[i].z))
                throw Refused{use + ": element " + std::to_string(i) + " is not a finite number"};
        }
        return out;
    }

    // One colour per position: VEC3 or VEC4 of floats in [0, 1], or of normalised unsigned
    // bytes or shorts.
    std::vector<Vec3> colours(std::size_t index, std::size_t count, const std::string& use) {
        const Accessor a = accessor(index, use);
        const bool known = a.component_type == kFloat || a.component_type == kUnsignedByte ||
                           a.component_type == kUnsignedShort;
        // The count must equal the number of positions, because add_mesh uses one index for both
        // lists.
        if (!known || (a.components != 3 && a.components != 4) || a.count != count)
            throw Refused{use +
                          " must hold one VEC3 or VEC4 of floats, unsigned bytes or "
                          "unsigned shorts per position"};
        std::vector<Vec3> out(a.count);
        for (std::size_t i = 0; i < a.count; ++i) {
            const std::uint8_t* p = a.first + i * a.stride;
            float c[3];
            // Three components are read also for VEC4; the stride steps over the alpha.
            for (std::size_t k = 0; k < 3; ++k) {
                if (a.component_type == kFloat) {
                    c[k] = read_float(p + std::size_t{4} * k);
                } else if (a.component_type == kUnsignedByte) {
                    // Maps 0 to 255 onto 0 to 1, so 128 becomes about 0.502; shorts are divided by
                    // 65535 in the same way.
                    c[k] = static_cast<float>(p[k]) / 255.0f;
                } else {
                    std::uint16_t s;
                    std::memcpy(&s, p + std::size_t{2} * k, sizeof s);
                    c[k] = static_cast<float>(s) / 65535.0f;
                }
                // Written as a negated range test so that NaN, for which both comparisons are
                // false, is refused too.
                if (!(c[k] >= 0 && c[k] <= 1))
                    throw Refused{use + ": element " + std::to_string(i) +
                                  " is not a colour from 0 to 1"};
            }
            out[i] = {c[0], c[1], c[2]};
        }
        return out;
    }

    std::size_t node_index(const Json& v, const std::string& where) const {
        const std::size_t n = array_of(doc_, "nodes").size();
        // Only non-negative whole numbers pass, so -1 and 1.0 are refused. With no nodes in the
        // file, n is 0 and each index fails.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() >= n)
            throw Refused{where + " names node " + v.dump() + " of " + std::to_string(n)};
        return static_cast<std::size_t>(v.get<std::uint64_t>());
    }

    static float number(const Json& v, const std::string& where) {
        if (!v.is_number()) throw Refused{where + " must be a number"};
        const double d = v.get<double>();
        // Tested as a double before the cast: 1e39 is finite as a double but lies beyond the
        // largest float, about 3.4e38.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            throw Refused{where + " must be a finite number"};
        return static_cast<float>(d);
    }

    static std::vector<float> numbers(const Json& node, const char* key, std::size_t n,
                                      const std::string& where) {
        const Json* v = member(node, key);
        // An empty result means that the key is absent. Callers can rely on this because they
        // never ask for a list of length 0.
        if (!v) return {};
        if (!v->is_array() || v->size() != n)
            throw Refused{where + "." + key + " must be a list of " + std::to_string(n) +
                          " numbers"};
        std::vector<float> out;
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(number((*v)[i], at(where + "." + key, i)));
        return out;
    }

    static glm::mat4 local_matrix(const Json& node, const std::string& where) {
        // A matrix, when given, is the whole transform, and translation, rotation and scale are
        // then not looked at.
        if (const auto m = numbers(node, "matrix", 16, where); !m.empty()) {
            glm::mat4 out;
            // Element 13, for example, goes to column 13 / 4 = 3, row 13 % 4 = 1, which is the y
            // of the translation.
            for (std::size_t i = 0; i < 16; ++i)
                out[static_cast<int>(i / 4)][static_cast<int>(i % 4)] = m[i];  // column-major
            return out;
        }
        // Each step multiplies on the right, so a vertex is scaled first, then rotated, then
        // moved. In another order the scale would also stretch the translation.
        glm::mat4 out(1);
        if (const auto t = numbers(node, "translation", 3, where); !t.empty())
            out = glm::translate(out, Vec3(t[0], t[1], t[2]));
        // glTF stores a quaternion as x, y, z, w, while the constructor takes w first, hence r[3]
        // in front.
        if (const auto r = numbers(node, "rotation", 4, where); !r.empty())
            out *= glm::mat4_cast(Quat(r[3], r[0], r[1], r[2]));
        if (const auto s = numbers(node, "scale", 3, where); !s.empty())
            out = glm::scale(out, Vec3(s[0], s[1], s[2]));
        return out;
    }

    void add_node(MeshData& out, std::size_t index, const glm::mat4& parent, int depth) {
        const std::string where = at("nodes", index);
        // The roots have depth 0, so up to 64 levels below a root are accepted.
        if (depth > kMaxNodeDepth)
            throw Refused{where + ": nodes nested deeper than " + std::to_string(kMaxNodeDepth)};
        // A node placed twice along one path is a cycle; no tree has one.
        if (!on_path_.insert(index).second) throw Refused{where + " is its own ancestor"};
        const Json& node = object_in(array_of(doc_, "nodes"), index, "nodes");
        // The parent's matrix stands on the left, so the node's own transform acts first and the
        // ancestors' follow.
        const glm::mat4 world = parent * local_matrix(node, where);
        if (const Json* mesh = member(node, "mesh")) {
            const std::size_t meshes = array_of(doc_, "meshes").size();
            if (!mesh->is_number_unsigned() || mesh->get<std::uint64_t>() >= meshes)
                throw Refused{where + ".mesh names mesh " + mesh->dump() + " of " +
                              std::to_string(meshes)};
            // Two nodes may name the same mesh; each then adds its own copy of the vertices,
            // placed by its own matrix, and both count towards the limits.
            add_mesh(out, static_cast<std::size_t>(mesh->get<std::uint64_t>()), world);
        }
        if (const Json* children = member(node, "children")) {
            if (!children->is_array()) throw Refused{where + ".children must be a list"};
            for (const Json& c : *children)
                add_node(out, node_index(c, where + ".children"), world, depth + 1);
        }
        // Removed on the way out, so the set holds just the current node's ancestors while its
        // siblings are visited. A node reached by two separate branches is therefore placed twice
        // and not refused.
        on_path_.erase(index);
    }

    Vec3 colour_of(const Json& primitive, const std::string& where) const {
        const Json* material = member(primitive, "material");
        // White is the neutral value, since this colour is multiplied by the vertex colours.
        if (!material) return Vec3(1);
        const Json& list = array_of(doc_, "materials");
        if (!material->is_number_unsigned() || material->get<std::uint64_t>() >= list.size())
            throw Refused{where + ".material names material " + material->dump() + " of " +
                          std::to_string(list.size())};
        const std::size_t i = static_cast<std::size_t>(material->get<std::uint64_t>());
        const Json& m = object_in(list, i, "materials");
        const Json* pbr = member(m, "pbrMetallicRoughness");
        if (!pbr) return Vec3(1);
        if (!pbr->is_object())
            throw Refused{at("materials", i) + ".pbrMetallicRoughness must be an object"};
        const auto c =
            numbers(*pbr, "baseColorFactor", 4, at("materials", i) + ".pbrMetallicRoughness");
        // The fourth number must be present in the file, but as alpha it is not used.
        return c.empty() ? Vec3(1) : Vec3(c[0], c[1], c[2]);
    }

    // Appends the primitives of one mesh to the result, moved by world. Positions are read first
    // in each primitive, because the counts of the other attributes and the range of the indices
    // are checked against them. Everything that can refuse a primitive comes before its first
    // vertex is added.
    void add_mesh(MeshData& out, std::size_t index, const glm::mat4& world) {
        const std::string where = at("meshes", index);
        const Json& mesh = object_in(array_of(doc_, "meshes"), index, "meshes");
        const Json* primitives = member(mesh, "primitives");
        if (!primitives || !primitives->is_array())
            throw Refused{where + ".primitives must be a list"};
        // An exact comparison, which a node without any transform below untransformed parents
        // meets.
        const bool identity = world == glm::mat4(1);
        // The inverse transpose keeps normals at right angles to the surface under uneven scaling.
        // With a scale of (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) and the surface
        // direction (1, -1, 0) becomes (2, -1, 0), whose dot product is still 0; the plain matrix
        // would give (2, 1, 0).
        const glm::mat3 normal_matrix = glm::transpose(glm::inverse(glm::mat3(world)));
        for (std::size_t p = 0; p < primitives->size(); ++p) {
            const std::string pw = at(where + ".primitives", p);
            const Json& prim = object_in(*primitives, p, where + ".primitives");
            // A primitive without a mode is a triangle list, as glTF defines it.
            const std::size_t mode = whole(prim, "mode", pw, 0, 6, kTriangles);
            if (mode != kTriangles)
                throw Refused{pw + ".mode " + std::to_string(mode) +
                              " is not read (triangle lists only)"};
            const Json* attributes = member(prim, "attributes");
            if (!attributes || !attributes->is_object())
                throw Refused{pw + ".attributes must be an object"};
            // The bound here is only a wide one; accessor() holds the index against the real
            // number of accessors.
            const std::size_t pos_index = whole(*attributes, "POSITION", pw + ".attributes", 0,
                                                std::numeric_limits<std::uint32_t>::max());
            const std::vector<Vec3> positions = vec3s(pos_index, pw + ".attributes.POSITION");
            std::vector<Vec3> normals;
            if (member(*attributes, "NORMAL")) {
                normals = vec3s(whole(*attributes, "NORMAL", pw + ".attributes", 0,
                                      std::numeric_limits<std::uint32_t>::max()),
                                pw + ".attributes.NORMAL");
                // Needed because normals[i] is read below for each position without a further
                // test.
                if (normals.size() != positions.size())
                    throw Refused{pw + ": " + std::to_string(normals.size()) + " normals for " +
                                  std::to_string(positions.size()) + " positions"};
            }
            std::vector<Vec2> uvs;
            if (member(*attributes, "TEXCOORD_0")) {
                const std::size_t ti = whole(*attributes, "TEXCOORD_0", pw + ".attributes", 0,
                                             std::numeric_limits<std::uint32_t>::max());
                const Accessor a = accessor(ti, pw + ".attributes.TEXCOORD_0");
                if (a.component_type != kFloat || a.components != 2 || a.count != positions.size())
                    throw Refused{pw +
                                  ".attributes.TEXCOORD_0 must hold one VEC2 of 32-bit "
                                  "floats per position"};
                for (std::size_t i = 0; i < a.count; ++i) {
                    const std::uint8_t* q = a.first + i * a.stride;
                    // glTF's texture origin is the top left, as our pictures' rows run.
                    uvs.push_back({read_float(q), read_float(q + 4)});
                }
            }
            // Vertex colours (the model script bakes its occlusion into them) multiply the
            // material's colour, as glTF has it; alpha, when given, is not drawn.
            std::vector<Vec3> tints;
            if (member(*attributes, "COLOR_0")) {
                const std::size_t ci = whole(*attributes, "COLOR_0", pw + ".attributes", 0,
                                             std::numeric_limits<std::uint32_t>::max());
                tints = colours(ci, positions.size(), pw + ".attributes.COLOR_0");
            }
            std::vector<std::uint32_t> indices;
            if (member(prim, "indices")) {
                const std::size_t ii =
                    whole(prim, "indices", pw, 0, std::numeric_limits<std::uint32_t>::max());
                const Accessor a = accessor(ii, pw + ".indices");
                // Signed types and floats are refused, leaving the three widths that the loop
                // below decodes.
                if (a.components != 1 ||
                    (a.component_type != kUnsignedByte && a.component_type != kUnsignedShort &&
                     a.component_type != kUnsignedInt))
                    throw Refused{pw + ".indices must be SCALAR unsigned bytes, shorts or ints"};
                indices.resize(a.count);
                for (std::size_t i = 0; i < a.count; ++i) {
                    const std::uint8_t* q = a.first + i * a.stride;
                    std::uint32_t v = 0;
                    if (a.component_type == kUnsignedByte) {
                        v = *q;
                    } else if (a.component_type == kUnsignedShort) {
                        std::uint16_t s;
                        std::memcpy(&s, q, sizeof s);
                        v = s;
                    } else {
                        std::memcpy(&v, q, sizeof v);
                    }
                    // smooth_normals and the renderer's data rely on this: from here on, each
                    // index names an existing position of this primitive.
                    if (v >= positions.size())
                        throw Refused{pw + ".indices: index " + std::to_string(v) + " at " +
                                      std::to_string(i) + " is outside the " +
                                      std::to_string(positions.size()) + " vertices"};
                    indices[i] = v;
                }
            } else {
                // Without indices the positions are used in file order, so 0, 1, 2 form the first
                // triangle and 3, 4, 5 the second.
                indices.resize(positions.size());
                for (std::size_t i = 0; i < indices.size(); ++i)
                    indices[i] = static_cast<std::uint32_t>(i);
            }
            // Tested after both ways of getting indices, so a list of 4 plain positions is refused
            // like a list of 4 indices.
            if (indices.size() % 3 != 0)
                throw Refused{pw + ": " + std::to_string(indices.size()) +
                              " indices do not make whole triangles"};
            // The totals run over the whole model, so many small meshes or repeated placements
            // meet the same limit as one large mesh.
            if (out.vertices.size() + positions.size() > kMaxModelVertices ||
                out.indices.size() + indices.size() > kMaxModelIndices)
                throw Refused{"more than " + std::to_string(kMaxModelVertices) + " vertices or " +
                              std::to_string(kMaxModelIndices) + " indices"};
            // Remembered because generated normals are unnormalised sums and must be divided by
            // their length even when the matrix is the identity.
            const bool made_normals = normals.empty();
            if (made_normals) normals = smooth_normals(positions, indices);
            const Vec3 colour = colour_of(prim, pw);
            // Indices count from the primitive's own first vertex. If the result already holds 24
            // vertices, index 5 is stored as 29. The value must be taken before the loop adds
            // vertices.
            const auto base = static_cast<std::uint32_t>(out.vertices.size());
            for (std::size_t i = 0; i < positions.size(); ++i) {
                Vertex v;
                v.position = Vec3(world * glm::vec4(positions[i], 1));
                // Stored normals are kept to the bit where nothing moves them.
                const Vec3 n = identity ? normals[i] : normal_matrix * normals[i];
                const float len = glm::length(n);
                // A normal of zero length, as from triangles without area, or one that is not
                // finite, as a matrix without an inverse can give, is replaced by straight up
                // instead of being divided.
                v.normal = !(len > 0 && std::isfinite(len)) ? Vec3(0, 1, 0)
                           : identity && !made_normals      ? n
                                                            : n / len;
                if (!uvs.empty()) v.uv = uvs[i];
                v.color = tints.empty() ? colour : colour * tints[i];
                out.vertices.push_back(v);
            }
            for (std::uint32_t i : indices)
                out.indices.push_back(base + i);
        }
    }

    // Normals for a primitive without any: each vertex the sum of its triangles' normals.
    static std::vector<Vec3> smooth_normals(const std::vector<Vec3>& p,
                                            const std::vector<std::uint32_t>& idx) {
        std::vector<Vec3> n(p.size(), Vec3(0));
        for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
            // The cross product is twice as long as the triangle's area, so larger triangles weigh
            // more in the sum. The corners (0,0,0), (1,0,0), (0,1,0) add (0,0,1) to each of their
            // three vertices. The sums are left as they are for add_mesh to normalise.
            const Vec3 f = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
            for (int k = 0; k < 3; ++k)
                n[idx[i + static_cast<std::size_t>(k)]] += f;
        }
        return n;
    }

    // Both are references, so the path and the document must outlive the Reader; in load_model
    // they do.
    const std::string& path_;
    const Json& doc_;
    std::vector<Buffer> buffers_;
    std::vector<View> views_;
    // The nodes from the root down to the one being placed, kept by add_node to find cycles.
    std::set<std::size_t> on_path_;
};

}  // namespace

// On failure the result is empty and error holds the reason; on success error is left untouched.
std::optional<MeshData> load_model(const std::string& path, std::string& error) {
    FileContents file = read_regular_file(path, kMaxModelText);
    if (!file.ok()) {
        error = file.failure == FileContents::Failure::missing ? "no such file" : file.error;
        return std::nullopt;
    }
    // A view into file.bytes without a copy, so file must stay alive until parsing is done.
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                file.bytes.size());
    std::string why;
    const std::optional<Json> doc = parse_json_text(text, kMaxModelJsonDepth, why);
    if (!doc || !doc->is_object()) {
        error = "not a glTF file (" + (doc ? std::string("not a JSON object") : why) + ")";
        return std::nullopt;
    }
    try {
        // Refusals found by the Reader's own checks and exceptions from the JSON library end the
        // same way, as an empty result with a message, so neither leaves this function.
        return Reader(path, *doc).read();
    } catch (const Refused& r) {
        error = r.why;
    } catch (const Json::exception& e) {
        error = std::string("not a glTF file the game reads (") + e.what() + ")";
    }
    return std::nullopt;
}

}  // namespace te
