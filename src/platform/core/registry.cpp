/*
 * Holds the tables that describe component types, their fields, operations and enumerations, and
 * uses them to move values between JSON and live objects. Registration functions fill a Registry
 * once, in its constructor; loading then goes from read_fields through each field's read function
 * to the codecs, and saving goes back through write_fields. A LoadContext travels with every read,
 * carrying the current object and field path, the collected errors and the fix-ups postponed by
 * defer. Bad input is reported into that context and reading goes on, while the call functions
 * report failure through their return value and an error text.
 */
#include "platform/core/registry.h"

#include <cmath>
#include <limits>

#include "platform/core/component.h"

namespace te {

// ---------------------------------------------------------------- contexts

std::string LoadContext::joined_path() const {
    // Index parts such as "[2]" attach without a dot: the parts "items", "[2]", "pos" give
    // "items[2].pos". The empty test must come before front(), which is undefined on an empty
    // string.
    std::string p;
    for (const auto& part : path) {
        if (!p.empty() && !part.empty() && part.front() != '[') p += '.';
        p += part;
    }
    return p;
}

std::string LoadContext::where() const {
    std::string w = file;
    // A label already set wins; otherwise object_label_of builds one from the index, so that work
    // is done only when a message is needed.
    if (!object_label.empty())
        w += ": object " + object_label;
    else if (object_label_of)
        w += ": object " + object_label_of(object_index);
    if (!path.empty()) w += ", field '" + joined_path() + "'";
    return w;
}

namespace {
// What a context without a table goes by: no type at all. Immutable, so nothing is shared.
const Registry& no_types() {
    static const Registry none;
    return none;
}
}  // namespace

const Registry& LoadContext::types() const {
    // Falling back to an empty table makes lookups return null, so a context without a registry
    // ends in an ordinary "not registered" error instead of a null dereference.
    return registry ? *registry : no_types();
}

const Registry& SaveContext::types() const {
    return registry ? *registry : no_types();
}

void LoadContext::error(const std::string& message) {
    // The place is turned into text at this moment, so an error must be raised while its field is
    // still on the path. Nothing is thrown; the caller decides whether to go on.
    errors.push_back(where() + ": " + message);
}

void LoadContext::defer(std::function<void(LoadContext&)> fn) {
    // The fix-up runs later; restore the place it came from for its messages.
    fixups.push_back([fn = std::move(fn), label = object_label, index = object_index, scope = scope,
                      path = path](LoadContext& c) {
        // The place is captured by value above because the loader has moved on by the time the
        // fix-up runs. The context's own place is set aside here and put back after fn, so one
        // fix-up does not leave its place behind for the next.
        auto saved_label = std::move(c.object_label);
        auto saved_path = std::move(c.path);
        const size_t saved_index = c.object_index;
        const size_t saved_scope = c.scope;
        c.object_label = label;
        c.object_index = index;
        c.scope = scope;
        c.path = path;
        fn(c);
        c.object_label = std::move(saved_label);
        c.object_index = saved_index;
        c.scope = saved_scope;
        c.path = std::move(saved_path);
    });
}

// ---------------------------------------------------------------- type tables

const FieldInfo* TypeInfo::find_field(std::string_view n) const {
    // Searches the type itself before its bases, so a field redeclared in a derived type hides the
    // base's field of the same name.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::find_op(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& o : t->ops)
            if (o.name == n) return &o;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::all_fields() const {
    // The chain is collected from derived to base and then walked backwards, so base fields come
    // first. Unlike find_field this does not drop hidden names: a redeclared field appears twice,
    // the derived one last.
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base)
        chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields)
            out.push_back(&f);
    return out;
}

const std::string* EnumInfo::name_of(std::int64_t value) const {
    // When two members share a value the first one listed is returned. The pointer leads into
    // members and holds only while that list is unchanged.
    for (const auto& [n, v] : members)
        if (v == value) return &n;
    return nullptr;
}

const std::int64_t* EnumInfo::value_of(std::string_view name) const {
    for (const auto& [n, v] : members)
        if (n == name) return &v;
    return nullptr;
}

Registry::Registry(const std::vector<TypeRegistration>& registrations) {
    for (TypeRegistration r : registrations)
        r(*this);
}

TypeInfo& Registry::add_type(const std::string& name, std::type_index type) {
    // Registering a name again reuses its TypeInfo, with the fields and operations already in it,
    // and only sets the type index anew. The info sits behind a unique_ptr, so the reference
    // returned and the raw pointer in by_type_ stay good when by_name_ grows.
    auto it = by_name_.find(name);
    if (it == by_name_.end()) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        it = by_name_.emplace(name, std::move(info)).first;
    }
    it->second->type = type;
    by_type_[type] = it->second.get();
    return *it->second;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::type_of(const Component& c) const {
    // typeid gives the dynamic type and the lookup is exact: an unregistered class derived from a
    // registered one yields null, not its base.
    return find(typeid(c));
}

const EnumInfo* Registry::find_enum(std::type_index type) const {
    auto it = enums_.find(type);
    return it == enums_.end() ? nullptr : &it->second;
}

void Registry::read_fields(const TypeInfo& type, void* self, const Json& value,
                           LoadContext& ctx) const {
    if (!value.is_object()) {
        ctx.error("expected an object of " + type.name + " fields");
        return;
    }
    // Driven by the keys present in the JSON, so a field that is left out keeps the value the
    // object already had. An unknown or bad field is reported and the rest are still read.
    for (auto it = value.begin(); it != value.end(); ++it) {
        const FieldInfo* f = type.find_field(it.key());
        // Puts the key on the path before anything can fail, so both the unknown-field error and
        // those from the codec name it.
        LoadContext::Field guard(ctx, it.key());
        if (!f) {
            ctx.error("unknown field of " + type.name);
            continue;
        }
        f->read(self, it.value(), ctx);
    }
    // Rules run after the last field because they look at the whole object, whatever order the
    // keys came in. They also run when some fields failed to read, and then see the old values of
    // those.
    check_values(type, self, ctx);
}

void Registry::check_values(const TypeInfo& type, const void* self, LoadContext& ctx) const {
    // Each rule of the type and of its bases is tried, so one object can report several faults,
    // each under the field the rule names.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const auto& rule : t->checks)
            if (auto fault = rule(self)) {
                LoadContext::Field guard(ctx, fault->field);
                ctx.error(fault->why);
            }
}

Json Registry::write_fields(const TypeInfo& type, const void* self, SaveContext& ctx) const {
    Json out = Json::object();
    // Base fields come first, so for a redeclared name the derived field's value overwrites the
    // base's, matching the one find_field would read.
    for (const FieldInfo* f : type.all_fields())
        out[f->name] = f->write(self, ctx);
    return out;
}

bool Registry::call(Component& c, std::string_view op, const Json* arg, std::string& error) const {
    const TypeInfo* t = type_of(c);
    if (!t) {
        error = "component type is not registered";
        return false;
    }
    const OpInfo* o = t->find_op(op);
    if (!o) {
        error = "no operation '" + std::string(op) + "' on " + t->name;
        return false;
    }
    // The operation receives the pointer made by self, not the Component pointer, since it takes
    // an untyped object.
    return o->call(t->self(&c), arg, error, *this);
}

bool Registry::call(SceneObject& object, std::string_view component_type, std::string_view op,
                    const Json* arg, std::string& error) const {
    // The first live component that passes the type filter and has the operation takes the call,
    // and its result is final: if it fails, later components are not tried. An empty
    // component_type accepts every registered type; an unknown one matches nothing and ends in the
    // error below.
    for (size_t i = 0; i < object.components().size(); ++i) {
        auto c = object.components()[i];
        if (c->is_destroyed()) continue;
        const TypeInfo* t = type_of(*c);
        if (!t) continue;
        if (!component_type.empty()) {
            // The named type or one derived from it.
            const TypeInfo* named = find(component_type);
            if (!named || !named->is_instance(c.get())) continue;
        }
        const OpInfo* o = t->find_op(op);
        if (!o) continue;
        return o->call(t->self(c.get()), arg, error, *this);
    }
    error = component_type.empty()
                ? "no component offers '" + std::string(op) + "'"
                : "no " + std::string(component_type) + " with '" + std::string(op) + "'";
    return false;
}

// ---------------------------------------------------------------- codecs

void Codec<bool>::read(const Json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.error("expected true or false");
    out = j.get<bool>();
}

namespace {
// Integers above the signed range arrive unsigned; read as signed they would wrap.
bool read_integer(const Json& j, std::int64_t& out, LoadContext& ctx) {
    // The test is on how the number is stored, so 3.0 is refused although its value is whole.
    // `out` is written only on success.
    if (!j.is_number_integer()) {
        ctx.error("expected an integer");
        return false;
    }
    // For example 9223372036854775808, one above the signed maximum, would turn into the most
    // negative value.
    if (j.is_number_unsigned() &&
        j.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        ctx.error("integer out of range");
        return false;
    }
    out = j.get<std::int64_t>();
    return true;
}

// A finite double beyond a float's range would become infinity.
bool fits_float(const Json& j) {
    // Integers pass unchecked: even the largest 64-bit one, about 1.8e19, is far below a float's
    // limit of about 3.4e38. A stored 1e39 fails, and so does NaN, as its comparison is false.
    return !j.is_number_float() ||
           std::abs(j.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}
}  // namespace

void Codec<int>::read(const Json& j, int& out, LoadContext& ctx) {
    std::int64_t v = 0;
    if (!read_integer(j, v, ctx)) return;
    // Compared while still 64 bits wide; after the cast an excess such as 2147483648 could no
    // longer be seen.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return ctx.error("integer out of range");
    out = static_cast<int>(v);
}

void Codec<std::int64_t>::read(const Json& j, std::int64_t& out, LoadContext& ctx) {
    read_integer(j, out, ctx);
}

void Codec<float>::read(const Json& j, float& out, LoadContext& ctx) {
    if (!j.is_number()) return ctx.error("expected a number");
    if (!fits_float(j)) return ctx.error("number out of range");
    out = j.get<float>();
}

void Codec<double>::read(const Json& j, double& out, LoadContext& ctx) {
    if (!j.is_number()) return ctx.error("expected a number");
    out = j.get<double>();
}

void Codec<std::string>::read(const Json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) return ctx.error("expected a text");
    out = j.get<std::string>();
}

namespace {
bool read_numbers(const Json& j, float* out, size_t min_n, size_t max_n, LoadContext& ctx,
                  const char* what) {
    // The size check also protects `out`, which must have room for max_n floats. A bad element
    // further on leaves the earlier ones already written, so callers pass a local array and copy
    // it only on success.
    if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
        ctx.error(std::string("expected ") + what);
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.error(std::string("expected ") + what);
            return false;
        }
        if (!fits_float(j[i])) {
            ctx.error("number out of range");
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace

void Codec<Vec2>::read(const Json& j, Vec2& out, LoadContext& ctx) {
    float v[2];
    if (read_numbers(j, v, 2, 2, ctx, "[x, y]")) out = {v[0], v[1]};
}

void Codec<Vec3>::read(const Json& j, Vec3& out, LoadContext& ctx) {
    float v[3];
    if (read_numbers(j, v, 3, 3, ctx, "[x, y, z]")) out = {v[0], v[1], v[2]};
}

void Codec<Color>::read(const Json& j, Color& out, LoadContext& ctx) {
    // Alpha starts at 1 and stays so when only three numbers are given: [0.5, 0, 0] becomes 0.5,
    // 0, 0, 1.
    float v[4] = {1, 1, 1, 1};
    if (read_numbers(j, v, 3, 4, ctx, "[r, g, b] or [r, g, b, a]")) out = {v[0], v[1], v[2], v[3]};
}

namespace detail {

void read_enum(std::type_index type, const Json& j, std::int64_t& out, LoadContext& ctx) {
    const EnumInfo* info = ctx.types().find_enum(type);
    if (!info) return ctx.error("enumeration not registered");
    // Either a member's name or its number is accepted, but a number must belong to a member, so
    // no value outside the enumeration gets through.
    if (j.is_string()) {
        const std::int64_t* v = info->value_of(j.get<std::string>());
        if (!v) return ctx.error("'" + j.get<std::string>() + "' is not a member of " + info->name);
        out = *v;
        return;
    }
    if (j.is_number_integer()) {
        std::int64_t v = 0;
        if (!read_integer(j, v, ctx)) return;
        if (!info->name_of(v))
            return ctx.error(std::to_string(v) + " is not a member of " + info->name);
        out = v;
        return;
    }
    ctx.error("expected a member name of " + info->name);
}

Json write_enum(std::type_index type, std::int64_t v, SaveContext& ctx) {
    const EnumInfo* info = ctx.types().find_enum(type);
    if (info)
        if (const std::string* n = info->name_of(v)) return *n;
    // Without a registered enumeration or a matching member, the bare number is written.
    return v;
}

void check_ref_text(const Json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.error("expected an object id (text) or null");
}

SceneObject* resolve_object_ref(const Json& j, LoadContext& ctx, std::string* component_type) {
    // Needs a JSON string, as get throws on other kinds; check_ref_text is the test for that. The
    // first colon splits the text: "door:Lock" gives the id "door" and the type "Lock". Without a
    // colon, component_type is left as it was.
    std::string text = j.get<std::string>();
    std::string id = text;
    if (auto colon = text.find(':'); colon != std::string::npos) {
        id = text.substr(0, colon);
        if (component_type) *component_type = text.substr(colon + 1);
    }
    // A context without a resolver is treated like an unknown id, and the error quotes the full
    // text, type part included.
    SceneObject* o = ctx.resolve_object ? ctx.resolve_object(id) : nullptr;
    if (!o) ctx.error("dangling reference '" + text + "': no object with that id");
    return o;
}

Component* find_component(SceneObject& o, const std::string& type_name,
                          const std::function<bool(Component*)>& fits, LoadContext& ctx) {
    const TypeInfo* named = type_name.empty() ? nullptr : ctx.types().find(type_name);
    // An unknown type name gives null instead of falling back to any fitting component. No error
    // is reported here, so null is the caller's only sign.
    if (!type_name.empty() && !named) return nullptr;
    for (auto& c : o.components()) {
        if (named && !named->is_instance(c.get())) continue;
        if (fits(c.get())) return c.get();
    }
    return nullptr;
}

std::string component_ref_text(const Component& c, SaveContext& ctx) {
    // Writes the "id:type" form that resolve_object_ref splits, or the id alone when the
    // component's type is not registered.
    const std::string id = ctx.id_of(&c.object());
    const TypeInfo* t = ctx.types().type_of(c);
    return t ? id + ":" + t->name : id;
}

}  // namespace detail

void Registry::make_scene_systems(Engine& engine) const {
    // What a maker returns is not used here, so each must attach what it makes to the engine
    // itself.
    for (const auto& [type, make] : scene_systems_)
        make(engine);
}

}  // namespace te
