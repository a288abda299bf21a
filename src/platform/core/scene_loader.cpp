#include "platform/core/scene_loader.h"

#include <fmt/format.h>

#include <map>
#include <string_view>
#include <unordered_map>

#include "platform/core/engine.h"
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
std::string label_of(const Json& obj, size_t index) {
    const Json* id = nullptr;
    const Json* name = nullptr;
    if (obj.is_object()) {
        if (auto it = obj.find("id"); it != obj.end() && it->is_string()) id = &*it;
        if (auto it = obj.find("name"); it != obj.end() && it->is_string()) name = &*it;
    }
    std::string label =
        id ? fmt::format("'{}'", id->get_ref<const std::string&>()) : fmt::format("'#{}'", index);
    if (name) label += fmt::format(" ({})", name->get_ref<const std::string&>());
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
    kKeyCount
};
constexpr std::string_view kObjectKeyNames[kKeyCount] = {"name",   "id",         "tag",    "layer",
                                                         "active", "position",   "euler",  "scale",
                                                         "parent", "components", "comment"};

// The values of one object's keys, found in one pass over the object.
struct ObjectSlots {
    const Json* at[kKeyCount] = {};
};

const Json* find_key(const Json& j, std::string_view key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

void read_component(SceneObject& o, const Json& cj, LoadContext& ctx) {
    const Json* type = cj.is_object() ? find_key(cj, "type") : nullptr;
    if (!type || !type->is_string()) {
        ctx.error("component without a \"type\" text");
        return;
    }
    const std::string& type_name = type->get_ref<const std::string&>();
    const TypeInfo* info = ctx.types().find(type_name);
    if (!info || !info->is_component || !info->create) {
        ctx.error("unknown component type '" + type_name + "'");
        return;
    }
    auto c = info->create();
    Component& comp = o.add_component(c);
    void* self = info->self(&comp);
    // The path reads "Type.field".
    LoadContext::Field type_part(ctx, type_name);
    for (auto it = cj.begin(); it != cj.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") continue;
        LoadContext::Field guard(ctx, key);
        if (key == "enabled") {
            bool enabled = true;
            Codec<bool>::read(it.value(), enabled, ctx);
            comp.set_enabled(enabled);
            continue;
        }
        const FieldInfo* f = info->find_field(key);
        if (!f) {
            ctx.error("unknown field of " + type_name);
            continue;
        }
        f->read(self, it.value(), ctx);
    }
}

// Builds the document like the library's own parser, refusing nesting deeper than
// kMaxSceneDepth: everything that later walks a value (copies, comparisons, the argument of a
// bound call) recurses once per level.
class DepthLimitedParser : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

  public:
    using Base::Base;
    bool start_object(std::size_t n) { return enter() && Base::start_object(n); }
    bool start_array(std::size_t n) { return enter() && Base::start_array(n); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }
    bool too_deep() const { return too_deep_; }

  private:
    bool enter() {
        too_deep_ = ++depth_ > kMaxSceneDepth;
        return !too_deep_;
    }
    int depth_ = 0;
    bool too_deep_ = false;
};

}  // namespace

Json parse_scene_text(const std::string& text, const std::string& file) {
    // The parser takes a NUL byte for the end of the text and would accept whatever follows.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        throw SceneError(file + ": not valid JSON: a NUL byte at offset " + std::to_string(nul));
    Json doc;
    DepthLimitedParser parser(doc);
    try {
        Json::sax_parse(text, &parser);
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for a double ("number overflow").
        throw SceneError(file + ": not valid JSON: " + e.what());
    }
    if (parser.too_deep())
        throw SceneError(file + ": not valid JSON: nested deeper than " +
                         std::to_string(kMaxSceneDepth) + " levels");
    return doc;
}

std::vector<std::shared_ptr<SceneObject>> build_scene_objects(Scene& scene, const Json& doc,
                                                              const std::string& file) {
    LoadingGuard loading(scene);
    LoadContext ctx;
    ctx.registry = &scene.engine().registry();
    ctx.file = file;
    std::vector<std::shared_ptr<SceneObject>> out;
    const Json* objects_ptr = doc.is_object() ? find_key(doc, "objects") : nullptr;
    if (!objects_ptr || !objects_ptr->is_array())
        throw SceneError(file + ": expected an object with an \"objects\" array");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "name" && it.key() != "comment")
            ctx.error("unknown top-level key '" + it.key() + "'");

    const Json& objects = *objects_ptr;
    ctx.object_label_of = [&objects](size_t i) { return label_of(objects[i], i); };
    const size_t n = objects.size();
    out.reserve(n);
    std::vector<ObjectSlots> slots(n);
    // Views into the document, which outlives every lookup.
    std::unordered_map<std::string_view, SceneObject*> ids;
    ids.reserve(n);
    // Pass 1: the objects themselves.
    for (size_t i = 0; i < n; ++i) {
        const Json& oj = objects[i];
        ctx.object_index = i;
        if (!oj.is_object()) {
            ctx.error("expected an object");
            out.push_back(nullptr);
            continue;
        }
        const Json** at = slots[i].at;
        for (auto it = oj.begin(); it != oj.end(); ++it) {
            const std::string& key = it.key();
            size_t k = 0;
            while (k < kKeyCount && kObjectKeyNames[k] != key)
                ++k;
            if (k < kKeyCount) {
                at[k] = &*it;
            } else {
                LoadContext::Field guard(ctx, key);
                ctx.error("unknown object key");
            }
        }
        std::string name;
        if (at[kName]) {
            LoadContext::Field guard(ctx, "name");
            Codec<std::string>::read(*at[kName], name, ctx);
        }
        auto o = std::make_shared<SceneObject>(scene, std::move(name));
        if (const Json* id = at[kId]) {
            LoadContext::Field guard(ctx, "id");
            if (!id->is_string()) {
                ctx.error("expected a text");
            } else if (const auto& text = id->get_ref<const std::string&>();
                       !text.empty() && !ids.emplace(text, o.get()).second) {
                ctx.error("duplicate id");
            }
        }
        if (at[kTag]) {
            LoadContext::Field guard(ctx, "tag");
            if (!at[kTag]->is_string())
                ctx.error("expected a text");
            else
                o->set_tag(at[kTag]->get_ref<const std::string&>());
        }
        if (at[kLayer]) {
            LoadContext::Field guard(ctx, "layer");
            int layer = 0;
            Codec<int>::read(*at[kLayer], layer, ctx);
            if (layer < 0 || layer > 31) ctx.error("layer must lie in 0..31");
            o->set_layer(layer);
        }
        if (at[kActive]) {
            LoadContext::Field guard(ctx, "active");
            bool active = true;
            Codec<bool>::read(*at[kActive], active, ctx);
            o->set_active(active);
        }
        Vec3 v;
        if (at[kPosition]) {
            LoadContext::Field guard(ctx, "position");
            v = Vec3(0);
            Codec<Vec3>::read(*at[kPosition], v, ctx);
            o->transform().set_local_position(v);
        }
        if (at[kEuler]) {
            LoadContext::Field guard(ctx, "euler");
            v = Vec3(0);
            Codec<Vec3>::read(*at[kEuler], v, ctx);
            o->transform().set_local_euler_angles(v);
        }
        if (at[kScale]) {
            LoadContext::Field guard(ctx, "scale");
            v = Vec3(1);
            Codec<Vec3>::read(*at[kScale], v, ctx);
            o->transform().set_local_scale(v);
        }
        out.push_back(std::move(o));
    }
    ctx.resolve_object = [&ids](const std::string& id) -> SceneObject* {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    };
    // Pass 2: parents, in file order so children keep it.
    for (size_t i = 0; i < n; ++i) {
        const Json* parent = slots[i].at[kParent];
        if (!out[i] || !parent || parent->is_null()) continue;
        ctx.object_index = i;
        LoadContext::Field guard(ctx, "parent");
        if (!parent->is_string()) {
            ctx.error("expected an object id (text)");
            continue;
        }
        const std::string& id = parent->get_ref<const std::string&>();
        SceneObject* p = ctx.resolve_object(id);
        if (!p) {
            ctx.error("dangling reference '" + id + "'");
            continue;
        }
        if (p == out[i].get() || p->is_descendant_of(*out[i])) {
            ctx.error("parent would make a cycle");
            continue;
        }
        out[i]->set_parent(p, false);
    }
    // Pass 3: components and their fields; references are collected for pass 4.
    for (size_t i = 0; i < n; ++i) {
        const Json* components = slots[i].at[kComponents];
        if (!out[i] || !components) continue;
        ctx.object_index = i;
        if (!components->is_array()) {
            LoadContext::Field guard(ctx, "components");
            ctx.error("expected an array");
            continue;
        }
        for (const Json& cj : *components)
            read_component(*out[i], cj, ctx);
    }
    // Pass 4: references, now that every object exists.
    for (auto& fix : ctx.fixups)
        fix(ctx);
    ctx.fixups.clear();
    if (!ctx.errors.empty()) {
        std::string message;
        for (auto& e : ctx.errors)
            message += (message.empty() ? "" : "\n") + e;
        // The half-built objects never reach the scene; mark them so their Refs read empty.
        for (auto& o : out)
            if (o) scene.destroy(*o);
        throw SceneError(message);
    }
    std::erase(out, nullptr);
    return out;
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
