#include "platform/core/scene_loader.h"

#include "platform/core/json_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/log.h"

namespace te {

namespace {

struct LoadingGuard {
    explicit LoadingGuard(Scene& s) : scene(s), was(s.loading()) { scene.set_loading(true); }
    ~LoadingGuard() { scene.set_loading(was); }
    Scene& scene;
    bool was;
};

// "'id' (name)", or "'#3'" for an object without an id. Built only for error messages.
// `built`: the name the object ended up with, overrides applied, instead of the file's.
std::string label_of(const Json& obj, size_t index, const SceneObject* built = nullptr) {
    const Json* id = nullptr;
    const Json* name = nullptr;
    if (obj.is_object()) {
        if (auto it = obj.find("id"); it != obj.end() && it->is_string()) id = &*it;
        if (auto it = obj.find("name"); it != obj.end() && it->is_string()) name = &*it;
    }
    std::string label =
        id ? fmt::format("'{}'", id->get_ref<const std::string&>()) : fmt::format("'#{}'", index);
    if (built) {
        if (!built->name().empty()) label += fmt::format(" ({})", built->name());
    } else if (name) {
        label += fmt::format(" ({})", name->get_ref<const std::string&>());
    }
    return label;
}

// The keys an object may have, in the order their values are read (and errors reported).
enum ObjectKey : size_t {
    kName,
    kId,
    kTag,
    kLayer,
    kActive,
    kPosition,
    kEuler,
    kScale,
    kParent,
    kComponents,
    kComment,
    kPrefab,
    kOverrides,
    kAddComponents,
    kKeyCount
};
constexpr std::string_view kObjectKeyNames[kKeyCount] = {
    "name",  "id",     "tag",        "layer",   "active", "position",  "euler",
    "scale", "parent", "components", "comment", "prefab", "overrides", "add_components"};
// Which keys an entry of each kind may hold.
constexpr unsigned bit(ObjectKey k) {
    return 1u << k;
}
constexpr unsigned kObjectKeys = ((1u << kPrefab) - 1) | bit(kPrefab) | bit(kOverrides);
constexpr unsigned kOverrideKeys = bit(kName) | bit(kTag) | bit(kLayer) | bit(kActive) |
                                   bit(kPosition) | bit(kEuler) | bit(kScale) | bit(kComponents) |
                                   bit(kComment) | bit(kAddComponents);

// Bounds of an object's place and size. A float carries about seven digits: ten thousand
// kilometres from the origin a position moves in whole metres, and a scale beyond a million
// (or within a millionth of zero, where the inverse used for normals and parenting blows up)
// leaves nothing the physics or the camera can work with. The shipped scenes stay within a few
// kilometres and scales of 0.02 to 8500.
constexpr float kMaxPosition = 1e7f;
constexpr float kMinScale = 1e-6f;
constexpr float kMaxScale = 1e6f;
bool within(const Vec3& v, float bound) {
    return std::abs(v.x) <= bound && std::abs(v.y) <= bound && std::abs(v.z) <= bound;
}

// The values of one object's keys, found in one pass over the object.
struct ObjectSlots {
    const Json* at[kKeyCount] = {};
};

const Json* find_key(const Json& j, std::string_view key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The registered type a component entry names; nullptr (with the error given) when none.
const TypeInfo* component_type(const Json& cj, LoadContext& ctx) {
    const Json* type = cj.is_object() ? find_key(cj, "type") : nullptr;
    if (!type || !type->is_string()) {
        ctx.error("component without a \"type\" text");
        return nullptr;
    }
    const std::string& type_name = type->get_ref<const std::string&>();
    const TypeInfo* info = ctx.types().find(type_name);
    if (!info || !info->is_component || !info->create) {
        ctx.error("unknown component type '" + type_name + "'");
        return nullptr;
    }
    return info;
}

// Reads the fields of `cj` into `comp`, leaving out those `skip` says another entry sets.
template <class Skip>
void read_component_fields(Component& comp, const TypeInfo& info, const Json& cj, LoadContext& ctx,
                           Skip skip) {
    void* self = info.self(&comp);
    // The path reads "Type.field".
    LoadContext::Field type_part(ctx, info.name);
    for (auto it = cj.begin(); it != cj.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type" || skip(key)) continue;
        LoadContext::Field guard(ctx, key);
        if (key == "enabled") {
            bool enabled = true;
            Codec<bool>::read(it.value(), enabled, ctx);
            comp.set_enabled(enabled);
            continue;
        }
        const FieldInfo* f = info.find_field(key);
        if (!f) {
            ctx.error("unknown field of " + info.name);
            continue;
        }
        f->read(self, it.value(), ctx);
    }
}

// The type's rules over the component's values, once all of them are read.
void check_component(Component& comp, const TypeInfo& info, LoadContext& ctx) {
    LoadContext::Field type_part(ctx, info.name);
    ctx.types().check_values(info, info.self(&comp), ctx);
}

void read_component(SceneObject& o, const Json& cj, LoadContext& ctx) {
    const TypeInfo* info = component_type(cj, ctx);
    if (!info) return;
    Component& comp = o.add_component(info->create());
    read_component_fields(comp, *info, cj, ctx, [](const std::string&) { return false; });
    check_component(comp, *info, ctx);
}

}  // namespace

Json parse_scene_text(const std::string& text, const std::string& file) {
    std::string error;
    std::optional<Json> doc = parse_json_text(text, kMaxSceneDepth, error);
    if (!doc) throw SceneError(file + ": not valid JSON: " + error);
    return std::move(*doc);
}

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// A prefab path names a file inside the content folder. Returns it without "." and empty
// parts (so one file has one name in the cycle check), or "" with `why` set.
std::string normal_prefab_path(const std::string& path, std::string& why) {
    if (path.empty()) {
        why = "empty prefab path";
        return {};
    }
    if (path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos) {
        why = "prefab path '" + path +
              "' must be relative to the content folder, with '/' between its parts";
        return {};
    }
    std::string out;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + begin, end - begin);
        if (part == "..") {
            why = "prefab path '" + path + "' leads outside the content folder";
            return {};
        }
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        begin = end + 1;
    }
    if (out.empty()) why = "prefab path '" + path + "' names no file";
    return out;
}

// Builds the objects of one scene file and of every prefab it places. Each file placed is a
// scope of its own: its ids are its own, so two instances of one prefab never collide, and
// "car1/body" reaches the object "body" inside the instance "car1".
class SceneBuilder {
  public:
    SceneBuilder(Scene& scene, const std::string& file) : scene_(scene) {
        ctx_.registry = &scene.engine().registry();
        ctx_.file = file;
        content_dir_ = scene.engine().config().content_dir;
        // The scene file by its content name, so a prefab placing it is a cycle too.
        std::string top = file;
        if (!content_dir_.empty() && top.starts_with(content_dir_ + "/"))
            top.erase(0, content_dir_.size() + 1);
        chain_.push_back(top);
    }

    std::vector<std::shared_ptr<SceneObject>> build(const Json& doc,
                                                    std::vector<std::string>* labels) {
        const std::string& file = ctx_.file;
        const Json* objects = doc.is_object() ? find_key(doc, "objects") : nullptr;
        if (!objects || !objects->is_array())
            throw SceneError(file + ": expected an object with an \"objects\" array");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects" && it.key() != "name" && it.key() != "comment")
                ctx_.error("unknown top-level key '" + it.key() + "'");
        ctx_.object_label_of = [this](size_t i) { return label(i); };
        records_.reserve(objects->size());
        out_.reserve(objects->size());
        scopes_.emplace_back();
        scopes_[0].ids.reserve(objects->size());
        // Pass 1: the objects themselves, those of every instance in its entry's place.
        create(0, *objects);
        ctx_.resolve_object = [this](const std::string& id) {
            const size_t r = lookup(ctx_.scope, id);
            return r == kNone ? nullptr : records_[r].object;
        };
        // Pass 2: parents, in file order so children keep it.
        for (size_t i = 0; i < records_.size(); ++i)
            set_parent(i);
        // Pass 3: components and their fields; references are collected for pass 4.
        for (size_t i = 0; i < records_.size(); ++i)
            read_components(i);
        // Pass 4: references, now that every object exists.
        for (auto& fix : ctx_.fixups)
            fix(ctx_);
        ctx_.fixups.clear();
        if (!ctx_.errors.empty()) {
            std::string message;
            for (auto& e : ctx_.errors)
                message += (message.empty() ? "" : "\n") + e;
            // The half-built objects never reach the scene; mark them so their Refs read empty.
            for (auto& o : out_)
                scene_.destroy(*o);
            throw SceneError(message);
        }
        if (labels) {
            // The plain entries made the objects, in this order.
            labels->clear();
            for (size_t i = 0; i < records_.size(); ++i)
                if (records_[i].object && records_[i].instance == kNone)
                    labels->push_back(label(i, true));
        }
        return std::move(out_);
    }

  private:
    // One entry of a file's "objects": a plain object, or an instance of a prefab.
    struct Record {
        const Json* json;
        size_t scope;
        size_t index;  // in its file's "objects"
        SceneObject* object = nullptr;
        size_t instance = kNone;  // the scope an instance entry opened
        ObjectSlots slots;
    };
    // The objects of one file as placed once: the scene's, or one instance of a prefab.
    struct Scope {
        std::string file;
        size_t placing = kNone;                            // the instance entry's record
        size_t root = kNone;                               // the record of the prefab's root object
        std::unordered_map<std::string_view, size_t> ids;  // views into the documents
    };
    // Overrides an instance entry gives for one object of its instance.
    struct Layer {
        const Json* components;      // merged into the object's components of the same type
        const Json* add_components;  // added after them
        size_t entry;                // the instance entry's record
        std::string_view key;        // the object's path under "overrides"
    };
    struct Prefab {
        Json doc;
        std::string error;
        size_t expanded = 0;  // objects one instance makes, nested ones included; 0: not counted
        bool counting = false;
    };

    // Puts the context where the text of a record or of a layer of overrides is.
    class At {
      public:
        At(SceneBuilder& b, size_t record, const Layer* layer)
            : ctx_(b.ctx_),
              index_(ctx_.object_index),
              scope_(ctx_.scope),
              depth_(ctx_.path.size()) {
            ctx_.object_index = layer ? layer->entry : record;
            ctx_.scope = b.records_[ctx_.object_index].scope;
            if (layer) {
                ctx_.path.emplace_back("overrides");
                ctx_.path.emplace_back(layer->key);
            }
        }
        ~At() {
            ctx_.object_index = index_;
            ctx_.scope = scope_;
            ctx_.path.resize(depth_);
        }
        At(const At&) = delete;
        At& operator=(const At&) = delete;

      private:
        LoadContext& ctx_;
        size_t index_, scope_, depth_;
    };

    std::string label(size_t record, bool built = false) const {
        const Record& r = records_[record];
        const Scope& s = scopes_[r.scope];
        std::string own = label_of(*r.json, r.index, built ? r.object : nullptr);
        if (s.placing == kNone) return own;
        return label(s.placing, built) + " (prefab '" + s.file + "'): object " + own;
    }

    // The record an id (or a path through instances, "car1/body") names in `scope`.
    size_t lookup(size_t scope, std::string_view path) const {
        for (;;) {
            const size_t slash = path.find('/');
            const auto& ids = scopes_[scope].ids;
            auto it = ids.find(path.substr(0, slash));
            if (it == ids.end()) return kNone;
            if (slash == std::string_view::npos) return it->second;
            scope = records_[it->second].instance;
            if (scope == kNone) return kNone;
            path.remove_prefix(slash + 1);
        }
    }

    // The record holding the components of what `record` names: an instance entry's root.
    size_t owner(size_t record) const {
        while (record != kNone && records_[record].instance != kNone)
            record = scopes_[records_[record].instance].root;
        return record;
    }

    void scan_keys(const Json& oj, ObjectSlots& slots, unsigned allowed, const char* unknown) {
        for (auto it = oj.begin(); it != oj.end(); ++it) {
            const std::string& key = it.key();
            size_t k = 0;
            while (k < kKeyCount && kObjectKeyNames[k] != key)
                ++k;
            if (k < kKeyCount && (allowed & (1u << k))) {
                slots.at[k] = &*it;
            } else {
                LoadContext::Field guard(ctx_, key);
                ctx_.error(unknown);
            }
        }
    }

    void create(size_t scope, const Json& objects) {
        const bool in_prefab = scopes_[scope].placing != kNone;
        for (size_t i = 0; i < objects.size(); ++i) {
            const Json& oj = objects[i];
            const size_t rec = records_.size();
            records_.push_back({&oj, scope, i, nullptr, kNone, {}});
            ctx_.object_index = rec;
            if (!oj.is_object()) {
                ctx_.error("expected an object");
                continue;
            }
            ObjectSlots slots;
            scan_keys(oj, slots, kObjectKeys, "unknown object key");
            const Json** at = slots.at;
            if (in_prefab && (!at[kParent] || at[kParent]->is_null())) {
                if (scopes_[scope].root == kNone) {
                    scopes_[scope].root = rec;
                } else {
                    LoadContext::Field guard(ctx_, "parent");
                    ctx_.error("a prefab has one root object, and this one has no parent either");
                }
            }
            if (const Json* id = at[kId]) {
                LoadContext::Field guard(ctx_, "id");
                if (!id->is_string()) {
                    ctx_.error("expected a text");
                } else if (const auto& text = id->get_ref<const std::string&>(); text.empty()) {
                } else if (text.find('/') != std::string::npos) {
                    ctx_.error("'/' is kept for paths into prefab instances");
                } else if (!scopes_[scope].ids.emplace(text, rec).second) {
                    ctx_.error("duplicate id");
                }
            }
            SceneObject* o = nullptr;
            if (at[kPrefab]) {
                if (at[kComponents]) {
                    LoadContext::Field guard(ctx_, "components");
                    ctx_.error(
                        "an instance takes its components from its prefab; change them "
                        "under \"overrides\"");
                }
                o = place(rec, *at[kPrefab]);
                ctx_.object_index = rec;
            } else {
                if (at[kOverrides]) {
                    LoadContext::Field guard(ctx_, "overrides");
                    ctx_.error("overrides belong to an instance of a prefab");
                }
                // The name goes to the constructor; the other keys are set below.
                std::string name;
                if (at[kName]) {
                    LoadContext::Field guard(ctx_, "name");
                    Codec<std::string>::read(*at[kName], name, ctx_);
                    slots.at[kName] = nullptr;
                }
                auto made = std::make_shared<SceneObject>(scene_, std::move(name));
                o = made.get();
                out_.push_back(std::move(made));
            }
            records_[rec].slots = slots;
            if (!o) continue;
            records_[rec].object = o;
            apply_keys(*o, slots);
            if (at[kPrefab] && at[kOverrides]) apply_overrides(rec, *at[kOverrides]);
        }
        if (in_prefab && scopes_[scope].root == kNone) {
            ctx_.object_index = scopes_[scope].placing;
            LoadContext::Field guard(ctx_, "prefab");
            ctx_.error("prefab '" + scopes_[scope].file +
                       "' has no root object (one without a parent)");
        }
    }

    void apply_keys(SceneObject& o, const ObjectSlots& slots) {
        const Json* const* at = slots.at;
        if (at[kName]) {
            LoadContext::Field guard(ctx_, "name");
            std::string name;
            Codec<std::string>::read(*at[kName], name, ctx_);
            o.set_name(std::move(name));
        }
        if (at[kTag]) {
            LoadContext::Field guard(ctx_, "tag");
            if (!at[kTag]->is_string())
                ctx_.error("expected a text");
            else
                o.set_tag(at[kTag]->get_ref<const std::string&>());
        }
        if (at[kLayer]) {
            LoadContext::Field guard(ctx_, "layer");
            int layer = 0;
            Codec<int>::read(*at[kLayer], layer, ctx_);
            if (layer < 0 || layer > 31) ctx_.error("layer must lie in 0..31");
            o.set_layer(layer);
        }
        if (at[kActive]) {
            LoadContext::Field guard(ctx_, "active");
            bool active = true;
            Codec<bool>::read(*at[kActive], active, ctx_);
            o.set_active(active);
        }
        Vec3 v;
        if (at[kPosition]) {
            LoadContext::Field guard(ctx_, "position");
            v = Vec3(0);
            Codec<Vec3>::read(*at[kPosition], v, ctx_);
            if (!within(v, kMaxPosition))
                ctx_.error(fmt::format("a position must lie within {:g} of the origin on each axis",
                                       kMaxPosition));
            o.transform().set_local_position(v);
        }
        if (at[kEuler]) {
            LoadContext::Field guard(ctx_, "euler");
            v = Vec3(0);
            Codec<Vec3>::read(*at[kEuler], v, ctx_);
            o.transform().set_local_euler_angles(v);
        }
        if (at[kScale]) {
            LoadContext::Field guard(ctx_, "scale");
            v = Vec3(1);
            Codec<Vec3>::read(*at[kScale], v, ctx_);
            if (!within(v, kMaxScale) ||
                std::min({std::abs(v.x), std::abs(v.y), std::abs(v.z)}) < kMinScale)
                ctx_.error(
                    fmt::format("a scale must lie between {:g} and {:g} on each axis (or "
                                "their negatives, for a mirror)",
                                kMinScale, kMaxScale));
            o.transform().set_local_scale(v);
        }
    }

    // The prefab's document, read once per load; its error is given by prefab_doc.
    Prefab& prefab(const std::string& path) {
        auto [it, fresh] = prefabs_.try_emplace(path);
        Prefab& p = it->second;
        if (fresh) {
            std::string why;
            const auto text = read_text_file(content_dir_ + "/" + path, &why);
            if (!text) {
                p.error = "cannot open prefab '" + path + "' (" + why + ")";
            } else {
                try {
                    p.doc = parse_scene_text(*text, path);
                    const Json* objects = p.doc.is_object() ? find_key(p.doc, "objects") : nullptr;
                    if (!objects || !objects->is_array())
                        p.error = path + ": expected an object with an \"objects\" array";
                    for (auto k = p.doc.begin(); p.error.empty() && k != p.doc.end(); ++k)
                        if (k.key() != "objects" && k.key() != "name" && k.key() != "comment")
                            p.error = path + ": unknown top-level key '" + k.key() + "'";
                } catch (const SceneError& e) {
                    p.error = e.what();
                }
            }
        }
        return p;
    }

    // nullptr with the error given.
    const Json* prefab_doc(const std::string& path) {
        Prefab& p = prefab(path);
        if (!p.error.empty()) {
            ctx_.error(p.error);
            return nullptr;
        }
        return &p.doc["objects"];
    }

    // How many objects one instance of the prefab makes, counting what it places in turn, up
    // to just past kMaxSceneObjects. A few lines of prefabs placing each other ten times over
    // would otherwise build objects until memory runs out. Broken entries and cycles count as
    // nothing here: the build itself reports them.
    size_t expanded_size(const std::string& path, size_t depth) {
        Prefab& p = prefab(path);
        if (!p.error.empty() || p.counting || depth > kMaxPrefabDepth) return 0;
        if (p.expanded) return p.expanded;
        p.counting = true;
        size_t total = 0;
        for (const Json& entry : p.doc["objects"]) {
            total += 1;
            const Json* child = entry.is_object() ? find_key(entry, "prefab") : nullptr;
            std::string why;
            if (child && child->is_string()) {
                const std::string child_path =
                    normal_prefab_path(child->get_ref<const std::string&>(), why);
                if (!child_path.empty()) total += expanded_size(child_path, depth + 1);
            }
            if (total > kMaxSceneObjects) break;
        }
        p.counting = false;
        p.expanded = std::min(total, kMaxSceneObjects + 1);
        return p.expanded;
    }

    // Builds the instance an entry places; returns its root object (nullptr when broken).
    SceneObject* place(size_t rec, const Json& pj) {
        std::string path;
        const Json* objects = nullptr;
        {
            LoadContext::Field guard(ctx_, "prefab");
            path = checked_prefab(pj);
            if (!path.empty()) objects = prefab_doc(path);
            if (objects &&
                records_.size() + expanded_size(path, chain_.size()) > kMaxSceneObjects) {
                ctx_.error("the instance would take the scene past " +
                           std::to_string(kMaxSceneObjects) + " objects");
                objects = nullptr;
            }
        }
        if (!objects) return nullptr;
        const size_t scope = scopes_.size();
        scopes_.emplace_back();
        scopes_[scope].file = path;
        scopes_[scope].placing = rec;
        records_[rec].instance = scope;
        chain_.push_back(std::move(path));
        create(scope, *objects);
        chain_.pop_back();
        const size_t root = scopes_[scope].root;
        return root == kNone ? nullptr : records_[root].object;
    }

    // The prefab path of an entry, made plain; "" with the error given.
    std::string checked_prefab(const Json& pj) {
        if (!pj.is_string()) {
            ctx_.error("expected a file path (text)");
            return {};
        }
        std::string why;
        std::string path = normal_prefab_path(pj.get_ref<const std::string&>(), why);
        if (path.empty()) {
            ctx_.error(why);
            return {};
        }
        if (std::find(chain_.begin(), chain_.end(), path) != chain_.end()) {
            std::string cycle;
            for (auto it = std::find(chain_.begin(), chain_.end(), path); it != chain_.end(); ++it)
                cycle += *it + " -> ";
            ctx_.error("prefab cycle: " + cycle + path);
            return {};
        }
        if (chain_.size() > kMaxPrefabDepth) {
            ctx_.error("prefabs nested deeper than " + std::to_string(kMaxPrefabDepth) + " levels");
            return {};
        }
        return path;
    }

    void apply_overrides(size_t rec, const Json& overrides) {
        const size_t scope = records_[rec].instance;
        LoadContext::Field guard(ctx_, "overrides");
        if (!overrides.is_object()) {
            ctx_.error("expected an object of object paths");
            return;
        }
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string& key = it.key();
            LoadContext::Field key_guard(ctx_, key);
            const size_t target = owner(key == "." ? scopes_[scope].root : lookup(scope, key));
            if (target == kNone) {
                ctx_.error("no object '" + key + "' in prefab '" + scopes_[scope].file + "'");
                continue;
            }
            if (!it->is_object()) {
                ctx_.error("expected an object");
                continue;
            }
            ObjectSlots slots;
            scan_keys(*it, slots, kOverrideKeys, "unknown override key");
            if (SceneObject* o = records_[target].object) apply_keys(*o, slots);
            if (slots.at[kComponents] || slots.at[kAddComponents])
                layers_[target].push_back(
                    {slots.at[kComponents], slots.at[kAddComponents], rec, key});
        }
    }

    void set_parent(size_t i) {
        Record& r = records_[i];
        const Json* parent = r.slots.at[kParent];
        if (!r.object || !parent || parent->is_null()) return;
        ctx_.object_index = i;
        ctx_.scope = r.scope;
        LoadContext::Field guard(ctx_, "parent");
        if (!parent->is_string()) {
            ctx_.error("expected an object id (text)");
            return;
        }
        const std::string& id = parent->get_ref<const std::string&>();
        SceneObject* p = ctx_.resolve_object(id);
        if (!p) {
            ctx_.error("dangling reference '" + id + "'");
            return;
        }
        if (p == r.object || p->is_descendant_of(*r.object)) {
            ctx_.error("parent would make a cycle");
            return;
        }
        r.object->set_parent(p, false);
    }

    void read_components(size_t i) {
        const Record& r = records_[i];
        if (!r.object || r.instance != kNone) return;
        const Json* components = r.slots.at[kComponents];
        if (components && !components->is_array()) {
            At at(*this, i, nullptr);
            LoadContext::Field guard(ctx_, "components");
            ctx_.error("expected an array");
            components = nullptr;
        }
        auto layers = layers_.find(i);
        if (layers == layers_.end()) {
            if (!components) return;
            At at(*this, i, nullptr);
            for (const Json& cj : *components)
                read_component(*r.object, cj, ctx_);
            return;
        }
        read_with_overrides(i, components, layers->second);
    }

    // A list of components under an override; nullptr when absent or (with the error) not a list.
    const Json* layer_array(size_t rec, const Layer& layer, const Json* list, const char* key) {
        if (!list || list->is_array()) return list;
        At at(*this, rec, &layer);
        LoadContext::Field guard(ctx_, key);
        ctx_.error("expected an array");
        return nullptr;
    }

    // The object's own components, then those its instances' overrides add; each field is
    // read once, from the outermost override that sets it, in the file that override is in.
    void read_with_overrides(size_t rec, const Json* own, const std::vector<Layer>& layers) {
        struct Source {
            const Json* cj;
            size_t layer;  // kNone: the object's own
            const TypeInfo* info = nullptr;
        };
        std::vector<Source> sources;
        if (own)
            for (const Json& cj : *own)
                sources.push_back({&cj, kNone});
        for (size_t l = 0; l < layers.size(); ++l)
            if (const Json* add =
                    layer_array(rec, layers[l], layers[l].add_components, "add_components"))
                for (const Json& cj : *add)
                    sources.push_back({&cj, l});
        // The override entries of each layer, checked once; used ones are cleared.
        std::vector<std::vector<const Json*>> merges(layers.size());
        for (size_t l = 0; l < layers.size(); ++l) {
            const Json* list = layer_array(rec, layers[l], layers[l].components, "components");
            if (!list) continue;
            for (const Json& cj : *list) {
                At at(*this, rec, &layers[l]);
                if (component_type(cj, ctx_)) merges[l].push_back(&cj);
            }
        }
        SceneObject& o = *records_[rec].object;
        for (size_t s = 0; s < sources.size(); ++s) {
            Source& src = sources[s];
            const Layer* layer = src.layer == kNone ? nullptr : &layers[src.layer];
            At at(*this, rec, layer);
            src.info = component_type(*src.cj, ctx_);
            if (!src.info) continue;
            // Overrides merge into the first component of their type.
            bool first = true;
            for (size_t e = 0; e < s && first; ++e)
                first = sources[e].info != src.info;
            std::vector<std::pair<size_t, const Json*>> over;  // layer, entry
            if (first)
                for (size_t l = src.layer == kNone ? 0 : src.layer + 1; l < layers.size(); ++l)
                    for (auto& m : merges[l])
                        if (m &&
                            find_key(*m, "type")->get_ref<const std::string&>() == src.info->name) {
                            over.emplace_back(l, m);
                            m = nullptr;
                            break;
                        }
            auto set_later = [&](size_t from) {
                return [&over, from](const std::string& key) {
                    for (size_t k = from; k < over.size(); ++k)
                        if (over[k].second->contains(key)) return true;
                    return false;
                };
            };
            Component& comp = o.add_component(src.info->create());
            read_component_fields(comp, *src.info, *src.cj, ctx_, set_later(0));
            for (size_t k = 0; k < over.size(); ++k) {
                At over_at(*this, rec, &layers[over[k].first]);
                read_component_fields(comp, *src.info, *over[k].second, ctx_, set_later(k + 1));
            }
            check_component(comp, *src.info, ctx_);
        }
        for (size_t l = 0; l < layers.size(); ++l)
            for (const Json* m : merges[l]) {
                if (!m) continue;
                const std::string& type = find_key(*m, "type")->get_ref<const std::string&>();
                At at(*this, rec, &layers[l]);
                LoadContext::Field guard(ctx_, type);
                ctx_.error("the object has no " + type +
                           " to override (add one under \"add_components\")");
            }
    }

    Scene& scene_;
    LoadContext ctx_;
    std::string content_dir_;
    std::vector<std::shared_ptr<SceneObject>> out_;
    std::vector<Record> records_;
    std::vector<Scope> scopes_;
    std::map<std::string, Prefab, std::less<>> prefabs_;
    std::vector<std::string> chain_;  // the files being placed, outermost first
    std::unordered_map<size_t, std::vector<Layer>> layers_;
};

}  // namespace

std::vector<std::shared_ptr<SceneObject>> build_scene_objects(Scene& scene, const Json& doc,
                                                              const std::string& file,
                                                              std::vector<std::string>* labels) {
    LoadingGuard loading(scene);
    return SceneBuilder(scene, file).build(doc, labels);
}

Json component_to_json(const Component& c, SaveContext& ctx) {
    const TypeInfo* info = ctx.types().type_of(c);
    if (!info) return Json::object();
    Json j = ctx.types().write_fields(*info, info->cast(const_cast<Component*>(&c)), ctx);
    j["type"] = info->name;
    j["enabled"] = c.enabled();
    return j;
}

std::vector<std::shared_ptr<SceneObject>> copy_objects(Scene& scene, const SceneObject& root) {
    LoadingGuard loading(scene);
    std::vector<const SceneObject*> sources;
    std::vector<const SceneObject*> stack{&root};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (o->is_destroyed()) continue;
        sources.push_back(o);
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            stack.push_back(*it);
    }
    std::map<const SceneObject*, size_t> index;
    for (size_t i = 0; i < sources.size(); ++i)
        index[sources[i]] = i;
    std::vector<const SceneObject*> external;

    std::vector<std::shared_ptr<SceneObject>> copies;
    for (size_t i = 0; i < sources.size(); ++i) {
        const SceneObject& s = *sources[i];
        auto o = std::make_shared<SceneObject>(scene, s.name());
        o->set_tag(s.tag());
        o->set_layer(s.layer());
        o->set_active(s.active_self());
        o->transform().set_local_position(s.transform().local_position());
        o->transform().set_local_rotation(s.transform().local_rotation());
        o->transform().set_local_scale(s.transform().local_scale());
        if (i > 0) o->set_parent(copies[index.at(s.parent())].get(), false);
        copies.push_back(o);
    }
    const Registry& types = scene.engine().registry();
    SaveContext save;
    save.registry = &types;
    save.id_of = [&](const SceneObject* o) -> std::string {
        if (!o) return {};
        if (auto it = index.find(o); it != index.end()) return fmt::format("c{}", it->second);
        external.push_back(o);
        return fmt::format("x{}", external.size() - 1);
    };
    LoadContext load;
    load.registry = &types;
    load.file = "copy of '" + root.name() + "'";
    for (size_t i = 0; i < sources.size(); ++i) {
        for (auto& c : sources[i]->components()) {
            if (c->is_destroyed()) continue;
            const Component& source = *c;
            const TypeInfo* info = types.type_of(source);
            if (!info || !info->create) {
                log_warning("copy of '" + root.name() + "': component type " +
                            std::string(typeid(source).name()) + " is not registered; left out");
                continue;
            }
            Json fields =
                types.write_fields(*info, info->cast(const_cast<Component*>(c.get())), save);
            auto nc = info->create();
            Component& comp = copies[i]->add_component(nc);
            comp.set_enabled(c->enabled());
            load.object_label = "'" + copies[i]->name() + "'";
            types.read_fields(*info, info->self(&comp), fields, load);
        }
    }
    load.resolve_object = [&](const std::string& id) -> SceneObject* {
        if (id.size() < 2) return nullptr;
        const size_t n = std::stoul(id.substr(1));
        if (id[0] == 'c' && n < copies.size()) return copies[n].get();
        if (id[0] == 'x' && n < external.size()) return const_cast<SceneObject*>(external[n]);
        return nullptr;
    };
    for (auto& fix : load.fixups)
        fix(load);
    for (auto& e : load.errors)
        log_warning(e);
    return copies;
}

}  // namespace te
