#pragma once
// Weak references between scene objects and components. A Ref reads as empty as soon as its
// target is destroyed (scene change, delayed removal, explicit destroy), even while the
// memory is still held until the end of the frame.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace te {

// Common base of everything a Ref can point at.
class Object : public std::enable_shared_from_this<Object> {
  public:
    virtual ~Object() = default;
    // True once destroyed; for a component also once its scene object is destroyed.
    virtual bool is_destroyed() const { return destroyed_; }

  protected:
    bool destroyed_ = false;
    friend class Scene;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    Ref(T* target) {        // NOLINT(google-explicit-constructor)
        if (target) {
            auto base = static_cast<const Object*>(target)->weak_from_this().lock();
            if (base) {
                ptr_ = std::static_pointer_cast<T>(std::const_pointer_cast<Object>(base));
                raw_ = target;
            }
        }
    }
    Ref(T& target) : Ref(&target) {}  // NOLINT(google-explicit-constructor)
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : ptr_(other.weak()), raw_(other.raw_) {}  // NOLINT(google-explicit-constructor)

    T* get() const {
        // Targets are freed only on the main thread, between frames, and Refs are read there:
        // while the owner lives the target may be read without taking a share of it.
        if (!raw_ || ptr_.expired() || raw_->is_destroyed()) return nullptr;
        return raw_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    void reset() {
        ptr_.reset();
        raw_ = nullptr;
    }

    // Same target (or both never set); a destroyed target still compares by identity.
    template <class U>
    bool same_as(const Ref<U>& other) const {
        return !ptr_.owner_before(other.weak()) && !other.weak().owner_before(ptr_);
    }
    bool operator==(const Ref& other) const { return same_as(other); }
    bool operator==(const T* p) const { return get() == p; }

    const std::weak_ptr<T>& weak() const { return ptr_; }

  private:
    template <class>
    friend class Ref;
    std::weak_ptr<T> ptr_;
    T* raw_ = nullptr;  // what ptr_ points at, for reading without locking it
};

template <class T>
Ref<T> ref(T* p) {
    return Ref<T>(p);
}

}  // namespace te
