#pragma once
// One table per component and record type: its name, its fields and its public operations
// with zero or one argument. The scene loader, template copies, UI button bindings and host
// calls addressed to a named object all read this same table.
//
// Each type writes its own entry in a static `register_type`, defined beside the class:
//
//   void PlaneCameraSmoothFollow::register_type(te::Registry& r) {
//       r.component<PlaneCameraSmoothFollow>("PlaneCameraSmoothFollow")
//           .field("distance", &PlaneCameraSmoothFollow::distance)
//           .op("SetCamStats", &PlaneCameraSmoothFollow::SetCamStats);
//   }
//
// and each folder has one function that calls those of its types, bases first. The calls are
// written out rather than made by static objects at start-up: the linker leaves an object
// file of a static library out when nothing refers to it, and its types with it. A program
// names its folders' functions in its engine's configuration, and each engine builds a table
// of its own from them: no table is shared across the process.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace te {

class Engine;
class Registry;

using Json = nlohmann::json;

// Where a value is read from, for error messages, and how references are resolved.
class LoadContext {
  public:
    // The types this read goes by (the engine's); when not set, none: every type is unknown.
    const Registry* registry = nullptr;
    const Registry& types() const;
    std::string file;          // scene file (or "template copy", "host call")
    std::string object_label;  // object id and name
    // Or, when set, the label of object `object_index`, built only for an error message.
    std::function<std::string(size_t)> object_label_of;
    size_t object_index = 0;
    // Which file's ids references resolve in: a prefab instance has ids of its own.
    size_t scope = 0;
    std::vector<std::string> path;
    std::vector<std::string> errors;
    // Resolves an object id of the file being read; nullptr when unknown.
    std::function<SceneObject*(const std::string&)> resolve_object;
    // Run after every object of the file exists: they fill in references.
    std::vector<std::function<void(LoadContext&)>> fixups;

    void error(const std::string& message);
    std::string where() const;
    std::string joined_path() const;
    bool ok() const { return errors.empty(); }

    struct Field {
        Field(LoadContext& c, std::string name) : ctx(c) { ctx.path.push_back(std::move(name)); }
        ~Field() { ctx.path.pop_back(); }
        Field(const Field&) = delete;
        Field& operator=(const Field&) = delete;
        LoadContext& ctx;
    };
    // Defers a reference fix-up, remembering where it came from for its error message.
    void defer(std::function<void(LoadContext&)> fn);
};

class SaveContext {
  public:
    const Registry* registry = nullptr;  // as LoadContext::registry
    const Registry& types() const;
    // Text id of an object ("" for none); references are written with it.
    std::function<std::string(const SceneObject*)> id_of;
};

struct FieldInfo {
    std::string name;
    std::function<void(void*, const Json&, LoadContext&)> read;
    std::function<Json(const void*, SaveContext&)> write;
};

struct OpInfo {
    std::string name;
    int arity = 0;
    // Calls the operation; false with `error` set when the argument does not fit. The table
    // is the one the call goes by, for reading a record argument.
    std::function<bool(void*, const Json*, std::string&, const Registry&)> call;
};

// A value a type's rule refuses: the field at fault (relative to the type) and why.
struct FieldFault {
    std::string field;
    std::string why;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool is_component = false;
    const TypeInfo* base = nullptr;
    std::function<std::shared_ptr<Component>()> create;
    std::function<void*(Component*)> cast;  // Component* -> T* (nullptr when not a T)
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    // Rules over the values read, run once every field of a value is read (a scene's
    // overrides included): each returns the fault, or nothing.
    std::vector<std::function<std::optional<FieldFault>(const void*)>> checks;

    const FieldInfo* find_field(std::string_view name) const;
    const OpInfo* find_op(std::string_view name) const;
    bool is_instance(Component* c) const { return cast && cast(c) != nullptr; }
    void* self(Component* c) const { return cast ? cast(c) : nullptr; }
    // Every field of this type and its bases, bases first.
    std::vector<const FieldInfo*> all_fields() const;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, std::int64_t>> members;
    const std::string* name_of(std::int64_t value) const;
    const std::int64_t* value_of(std::string_view name) const;
};

template <class T>
class TypeBuilder;

// A function that writes a folder's types into a table.
using TypeRegistration = void (*)(Registry&);

class Registry {
  public:
    Registry() = default;
    // A table of the types `registrations` write, in that order.
    explicit Registry(const std::vector<TypeRegistration>& registrations);
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // An engine system that every scene load makes, if it is missing, before the scene's
    // objects exist (the physics world), so it never depends on what the scene holds.
    template <class S, class E = Engine>  // E: Engine, complete where this is used
    void scene_system() {
        scene_systems_[typeid(S)] = [](E& engine) { engine.template system<S>(); };
    }
    void make_scene_systems(Engine& engine) const;

    template <class T>
    TypeBuilder<T> component(const std::string& name);
    template <class T>
    TypeBuilder<T> record(const std::string& name);
    template <class E>
    void enumeration(const std::string& name,
                     const std::vector<std::pair<std::string, E>>& members);

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo* find() const {
        return find(std::type_index(typeid(T)));
    }
    const TypeInfo* type_of(const Component& c) const;
    const EnumInfo* find_enum(std::type_index type) const;

    // Fills a record or component from a JSON object of field values, then checks them.
    void read_fields(const TypeInfo& type, void* self, const Json& value, LoadContext& ctx) const;
    // Runs the rules of `type` and its bases on a value read, each fault an error naming its
    // field (under ctx's path, which names the component for a component's fields).
    void check_values(const TypeInfo& type, const void* self, LoadContext& ctx) const;
    Json write_fields(const TypeInfo& type, const void* self, SaveContext& ctx) const;

    // Calls an operation on a component by name. `arg` may be null for none.
    bool call(Component& c, std::string_view op, const Json* arg, std::string& error) const;
    // Calls an operation on the first component of `object` that offers it (or of the named
    // component type when `component_type` is not empty).
    bool call(SceneObject& object, std::string_view component_type, std::string_view op,
              const Json* arg, std::string& error) const;

    TypeInfo& add_type(const std::string& name, std::type_index type);

  private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
    std::map<std::type_index, TypeInfo*> by_type_;
    std::map<std::type_index, EnumInfo> enums_;
    std::map<std::type_index, std::function<void(Engine&)>> scene_systems_;
};

// ---------------------------------------------------------------- value codecs

template <class T, class Enable = void>
struct Codec {
    // Registered records.
    static void read(const Json& j, T& out, LoadContext& ctx) {
        const TypeInfo* info = ctx.types().find<T>();
        if (!info) {
            ctx.error(std::string("type not registered: ") + typeid(T).name());
            return;
        }
        ctx.types().read_fields(*info, &out, j, ctx);
    }
    static Json write(const T& v, SaveContext& ctx) {
        const TypeInfo* info = ctx.types().find<T>();
        if (!info) return Json::object();
        return ctx.types().write_fields(*info, &v, ctx);
    }
};

template <>
struct Codec<bool> {
    static void read(const Json& j, bool& out, LoadContext& ctx);
    static Json write(const bool& v, SaveContext&) { return v; }
};
template <>
struct Codec<int> {
    static void read(const Json& j, int& out, LoadContext& ctx);
    static Json write(const int& v, SaveContext&) { return v; }
};
template <>
struct Codec<std::int64_t> {
    static void read(const Json& j, std::int64_t& out, LoadContext& ctx);
    static Json write(const std::int64_t& v, SaveContext&) { return v; }
};
template <>
struct Codec<float> {
    static void read(const Json& j, float& out, LoadContext& ctx);
    static Json write(const float& v, SaveContext&) { return v; }
};
template <>
struct Codec<double> {
    static void read(const Json& j, double& out, LoadContext& ctx);
    static Json write(const double& v, SaveContext&) { return v; }
};
template <>
struct Codec<std::string> {
    static void read(const Json& j, std::string& out, LoadContext& ctx);
    static Json write(const std::string& v, SaveContext&) { return v; }
};
template <>
struct Codec<Vec2> {
    static void read(const Json& j, Vec2& out, LoadContext& ctx);
    static Json write(const Vec2& v, SaveContext&) { return Json::array({v.x, v.y}); }
};
template <>
struct Codec<Vec3> {
    static void read(const Json& j, Vec3& out, LoadContext& ctx);
    static Json write(const Vec3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct Codec<Color> {
    // [r, g, b] or [r, g, b, a], components 0..1.
    static void read(const Json& j, Color& out, LoadContext& ctx);
    static Json write(const Color& v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct Codec<Json> {
    static void read(const Json& j, Json& out, LoadContext&) { out = j; }
    static Json write(const Json& v, SaveContext&) { return v; }
};

namespace detail {
void read_enum(std::type_index type, const Json& j, std::int64_t& out, LoadContext& ctx);
Json write_enum(std::type_index type, std::int64_t v, SaveContext& ctx);
SceneObject* resolve_object_ref(const Json& j, LoadContext& ctx, std::string* component_type);
Component* find_component(SceneObject& o, const std::string& type_name,
                          const std::function<bool(Component*)>& fits, LoadContext& ctx);
std::string component_ref_text(const Component& c, SaveContext& ctx);
void check_ref_text(const Json& j, LoadContext& ctx);
}  // namespace detail

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    // The member name ("GamePlay"); a plain number is accepted too.
    static void read(const Json& j, E& out, LoadContext& ctx) {
        std::int64_t v = static_cast<std::int64_t>(out);
        detail::read_enum(typeid(E), j, v, ctx);
        out = static_cast<E>(v);
    }
    static Json write(const E& v, SaveContext& ctx) {
        return detail::write_enum(typeid(E), static_cast<std::int64_t>(v), ctx);
    }
};

// References are object ids of the scene file: "car1" for an object, "car1:Camera" (or plain
// "car1") for a component on it. null means none.
template <class T>
struct Codec<Ref<T>> {
    static void read(const Json& j, Ref<T>& out, LoadContext& ctx) {
        out.reset();
        if (j.is_null()) return;
        detail::check_ref_text(j, ctx);
        if (!j.is_string()) return;
        Ref<T>* slot = &out;
        ctx.defer([slot, copy = j](LoadContext& c) {
            std::string type_name;
            SceneObject* o = detail::resolve_object_ref(copy, c, &type_name);
            if (!o) return;
            if constexpr (std::is_same_v<T, SceneObject>) {
                *slot = Ref<SceneObject>(o);
            } else {
                Component* found = detail::find_component(
                    *o, type_name, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; }, c);
                if (!found) {
                    c.error("reference '" + copy.get<std::string>() +
                            "' names an object without a matching component");
                    return;
                }
                *slot = Ref<T>(dynamic_cast<T*>(found));
            }
        });
    }
    static Json write(const Ref<T>& v, SaveContext& ctx) {
        T* p = v.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return ctx.id_of(p);
        } else {
            return detail::component_ref_text(*p, ctx);
        }
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.error("expected an array");
            return;
        }
        // Sized first: deferred reference fix-ups keep pointers into the elements.
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // Appended, not "[" + text: GCC 12 at -O3 warns wrongly (-Wrestrict) on that form.
            std::string part(1, '[');
            part += std::to_string(i);
            part += ']';
            LoadContext::Field f(ctx, std::move(part));
            Codec<T>::read(j[i], out[i], ctx);
        }
    }
    static Json write(const std::vector<T>& v, SaveContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(Codec<T>::write(e, ctx));
        return a;
    }
};

// ---------------------------------------------------------------- builder

template <class T>
class TypeBuilder {
  public:
    TypeBuilder(TypeInfo& info, Registry& registry) : info_(info), registry_(registry) {}

    template <class M, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& field(const std::string& name, M C::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](void* self, const Json& j, LoadContext& ctx) {
            Codec<M>::read(j, static_cast<T*>(self)->*member, ctx);
        };
        f.write = [member](const void* self, SaveContext& ctx) {
            return Codec<M>::write(static_cast<const T*>(self)->*member, ctx);
        };
        replace_or_add(info_.fields, std::move(f));
        return *this;
    }

    // A field that needs checking goes through its setter, so a scene value gets the same
    // clamping as a value set in code. Read: the getter's value, overwritten by the file's and
    // handed to the setter (not when the value is wrong). Plain values only, no references.
    template <class G, class S, class C, class D>
    requires std::is_base_of_v<C, T> && std::is_base_of_v<D, T> TypeBuilder& field(
        const std::string& name, G (C::*get)() const, void (D::*set)(S)) {
        using V = std::remove_cvref_t<G>;
        static_assert(std::is_same_v<V, std::remove_cvref_t<S>>, "getter and setter differ");
        FieldInfo f;
        f.name = name;
        f.read = [get, set](void* self, const Json& j, LoadContext& ctx) {
            T& t = *static_cast<T*>(self);
            V value = (t.*get)();
            const size_t errors = ctx.errors.size();
            Codec<V>::read(j, value, ctx);
            if (ctx.errors.size() == errors) (t.*set)(value);
        };
        f.write = [get](const void* self, SaveContext& ctx) {
            return Codec<V>::write((static_cast<const T*>(self)->*get)(), ctx);
        };
        replace_or_add(info_.fields, std::move(f));
        return *this;
    }

    template <class R, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& op(const std::string& name, R (C::*fn)()) {
        OpInfo o;
        o.name = name;
        o.arity = 0;
        o.call = [fn](void* self, const Json*, std::string&, const Registry&) {
            invoke<R>(*static_cast<T*>(self), [&](T& t) { return (t.*fn)(); });
            return true;
        };
        replace_or_add(info_.ops, std::move(o));
        return *this;
    }

    template <class R, class C, class A>
    requires std::is_base_of_v<C, T> TypeBuilder& op(const std::string& name, R (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        OpInfo o;
        o.name = name;
        o.arity = 1;
        o.call = [fn, name](void* self, const Json* arg, std::string& error,
                            const Registry& types) {
            Arg value{};
            if (arg && !arg->is_null()) {
                LoadContext ctx;
                ctx.registry = &types;
                ctx.file = "call";
                ctx.object_label = name;
                Codec<Arg>::read(*arg, value, ctx);
                if (!ctx.ok()) {
                    error = ctx.errors.front();
                    return false;
                }
            }
            invoke<R>(*static_cast<T*>(self), [&](T& t) { return (t.*fn)(value); });
            return true;
        };
        replace_or_add(info_.ops, std::move(o));
        return *this;
    }

    // A rule a value must meet once all its fields are read; `rule(const T&)` returns the
    // field at fault and why (std::optional<FieldFault>), or nothing. For values no scene can
    // mean (a font size below 1, a near clip beyond the far one), refused by the loader.
    template <class Rule>
    TypeBuilder& check(Rule rule) {
        info_.checks.push_back([rule](const void* self) -> std::optional<FieldFault> {
            return rule(*static_cast<const T*>(self));
        });
        return *this;
    }

    // Fields and operations of a registered base type become this type's too.
    template <class B>
    requires std::is_base_of_v<B, T> TypeBuilder& base() {
        info_.base = registry_.find<B>();
        return *this;
    }

  private:
    // An operation that makes a routine starts it on its component: a button bound to it
    // would otherwise make a routine that never runs.
    template <class R, class Call>
    static void invoke(T& self, Call&& call) {
        if constexpr (std::is_same_v<R, Routine>) {
            static_assert(std::is_base_of_v<Component, T>, "routines belong to components");
            self.start_routine(call(self));
        } else {
            (void)call(self);
        }
    }
    template <class V>
    static void replace_or_add(std::vector<V>& list, V item) {
        for (auto& e : list)
            if (e.name == item.name) {
                e = std::move(item);
                return;
            }
        list.push_back(std::move(item));
    }
    TypeInfo& info_;
    Registry& registry_;
};

template <class T>
TypeBuilder<T> Registry::component(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = add_type(name, typeid(T));
    info.is_component = true;
    if constexpr (std::is_default_constructible_v<T>) {
        info.create = [] { return std::shared_ptr<Component>(make_component<T>()); };
    }
    info.cast = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
    return TypeBuilder<T>(info, *this);
}

template <class T>
TypeBuilder<T> Registry::record(const std::string& name) {
    TypeInfo& info = add_type(name, typeid(T));
    info.is_component = false;
    return TypeBuilder<T>(info, *this);
}

template <class E>
void Registry::enumeration(const std::string& name,
                           const std::vector<std::pair<std::string, E>>& members) {
    EnumInfo info;
    info.name = name;
    for (auto& [n, v] : members)
        info.members.emplace_back(n, static_cast<std::int64_t>(v));
    enums_[typeid(E)] = std::move(info);
}

// Name of an enumeration member in `types` ("" when the value has none).
template <class E>
std::string enum_name(const Registry& types, E value) {
    const EnumInfo* info = types.find_enum(typeid(E));
    if (!info) return {};
    const std::string* n = info->name_of(static_cast<std::int64_t>(value));
    return n ? *n : std::string();
}

}  // namespace te
