#include "platform/core/scene_loader.h"

#include <map>
#include <set>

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

std::string label_of(const Json& obj, size_t index) {
    std::string id = obj.is_object() && obj.contains("id") && obj["id"].is_string()
                         ? obj["id"].get<std::string>()
                         : "#" + std::to_string(index);
    if (obj.is_object() && obj.contains("name") && obj["name"].is_string())
        return "'" + id + "' (" + obj["name"].get<std::string>() + ")";
    return "'" + id + "'";
}

const std::set<std::string, std::less<>> kObjectKeys = {"id",     "name",       "tag",      "layer",
                                                        "active", "parent",     "position", "euler",
                                                        "scale",  "components", "comment"};

void read_component(Scene& scene, SceneObject& o, const Json& cj, LoadContext& ctx) {
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
        ctx.error("component without a \"type\" text");
        return;
    }
    const std::string type_name = cj["type"].get<std::string>();
    const TypeInfo* info = Registry::global().find(type_name);
    if (!info || !info->is_component || !info->create) {
        ctx.error("unknown component type '" + type_name + "'");
        return;
    }
    auto c = info->create();
    Component& comp = o.add_component(c);
    void* self = info->self(&comp);
    for (auto it = cj.begin(); it != cj.end(); ++it) {
        if (it.key() == "type") continue;
        LoadContext::Field guard(ctx, type_name + "." + it.key());
        if (it.key() == "enabled") {
            bool enabled = true;
            Codec<bool>::read(it.value(), enabled, ctx);
            comp.set_enabled(enabled);
            continue;
        }
        const FieldInfo* f = info->find_field(it.key());
        if (!f) {
            ctx.error("unknown field of " + type_name);
            continue;
        }
        f->read(self, it.value(), ctx);
    }
    (void)scene;
}

}  // namespace

Json parse_scene_text(const std::string& text, const std::string& file) {
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw SceneError(file + ": not valid JSON: " + e.what());
    }
}

std::vector<std::shared_ptr<SceneObject>> build_scene_objects(Scene& scene, const Json& doc,
                                                              const std::string& file) {
    LoadingGuard loading(scene);
    LoadContext ctx;
    ctx.file = file;
    std::vector<std::shared_ptr<SceneObject>> out;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw SceneError(file + ": expected an object with an \"objects\" array");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "name" && it.key() != "comment")
            ctx.error("unknown top-level key '" + it.key() + "'");

    const Json& objects = doc["objects"];
    std::map<std::string, SceneObject*, std::less<>> ids;
    // Pass 1: the objects themselves.
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& oj = objects[i];
        ctx.object_label = label_of(oj, i);
        if (!oj.is_object()) {
            ctx.error("expected an object");
            out.push_back(nullptr);
            continue;
        }
        for (auto it = oj.begin(); it != oj.end(); ++it)
            if (!kObjectKeys.count(it.key())) {
                LoadContext::Field guard(ctx, it.key());
                ctx.error("unknown object key");
            }
        std::string name;
        if (oj.contains("name")) {
            LoadContext::Field guard(ctx, "name");
            Codec<std::string>::read(oj["name"], name, ctx);
        }
        auto o = std::make_shared<SceneObject>(scene, name);
        if (oj.contains("id")) {
            LoadContext::Field guard(ctx, "id");
            std::string id;
            Codec<std::string>::read(oj["id"], id, ctx);
            if (!id.empty() && !ids.emplace(id, o.get()).second) ctx.error("duplicate id");
        }
        if (oj.contains("tag")) {
            LoadContext::Field guard(ctx, "tag");
            std::string tag;
            Codec<std::string>::read(oj["tag"], tag, ctx);
            o->set_tag(tag);
        }
        if (oj.contains("layer")) {
            LoadContext::Field guard(ctx, "layer");
            int layer = 0;
            Codec<int>::read(oj["layer"], layer, ctx);
            if (layer < 0 || layer > 31) ctx.error("layer must lie in 0..31");
            o->set_layer(layer);
        }
        if (oj.contains("active")) {
            LoadContext::Field guard(ctx, "active");
            bool active = true;
            Codec<bool>::read(oj["active"], active, ctx);
            o->set_active(active);
        }
        Vec3 v;
        if (oj.contains("position")) {
            LoadContext::Field guard(ctx, "position");
            v = Vec3(0);
            Codec<Vec3>::read(oj["position"], v, ctx);
            o->transform().set_local_position(v);
        }
        if (oj.contains("euler")) {
            LoadContext::Field guard(ctx, "euler");
            v = Vec3(0);
            Codec<Vec3>::read(oj["euler"], v, ctx);
            o->transform().set_local_euler_angles(v);
        }
        if (oj.contains("scale")) {
            LoadContext::Field guard(ctx, "scale");
            v = Vec3(1);
            Codec<Vec3>::read(oj["scale"], v, ctx);
            o->transform().set_local_scale(v);
        }
        out.push_back(o);
    }
    ctx.resolve_object = [&ids](const std::string& id) -> SceneObject* {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    };
    // Pass 2: parents, in file order so children keep it.
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& oj = objects[i];
        if (!out[i] || !oj.contains("parent") || oj["parent"].is_null()) continue;
        ctx.object_label = label_of(oj, i);
        LoadContext::Field guard(ctx, "parent");
        if (!oj["parent"].is_string()) {
            ctx.error("expected an object id (text)");
            continue;
        }
        SceneObject* p = ctx.resolve_object(oj["parent"].get<std::string>());
        if (!p) {
            ctx.error("dangling reference '" + oj["parent"].get<std::string>() + "'");
            continue;
        }
        if (p == out[i].get() || p->is_descendant_of(*out[i])) {
            ctx.error("parent would make a cycle");
            continue;
        }
        out[i]->set_parent(p, false);
    }
    // Pass 3: components and their fields; references are collected for pass 4.
    for (size_t i = 0; i < objects.size(); ++i) {
        const Json& oj = objects[i];
        if (!out[i] || !oj.contains("components")) continue;
        ctx.object_label = label_of(oj, i);
        if (!oj["components"].is_array()) {
            LoadContext::Field guard(ctx, "components");
            ctx.error("expected an array");
            continue;
        }
        for (const Json& cj : oj["components"])
            read_component(scene, *out[i], cj, ctx);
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
    const TypeInfo* info = Registry::global().type_of(c);
    if (!info) return Json::object();
    Json j = Registry::global().write_fields(*info, info->cast(const_cast<Component*>(&c)), ctx);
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
    SaveContext save;
    save.id_of = [&](const SceneObject* o) -> std::string {
        if (!o) return {};
        if (auto it = index.find(o); it != index.end()) return "c" + std::to_string(it->second);
        external.push_back(o);
        return "x" + std::to_string(external.size() - 1);
    };
    LoadContext load;
    load.file = "copy of '" + root.name() + "'";
    for (size_t i = 0; i < sources.size(); ++i) {
        for (auto& c : sources[i]->components()) {
            if (c->is_destroyed()) continue;
            const TypeInfo* info = Registry::global().type_of(*c);
            if (!info || !info->create) {
                log_warning("copy of '" + root.name() + "': component type " +
                            std::string(typeid(*c).name()) + " is not registered; left out");
                continue;
            }
            Json fields = Registry::global().write_fields(
                *info, info->cast(const_cast<Component*>(c.get())), save);
            auto nc = info->create();
            Component& comp = copies[i]->add_component(nc);
            comp.set_enabled(c->enabled());
            load.object_label = "'" + copies[i]->name() + "'";
            Registry::global().read_fields(*info, info->self(&comp), fields, load);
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
