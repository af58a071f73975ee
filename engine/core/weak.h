#pragma once
// Weak references to engine objects (nodes and components). Every engine::Object carries a small
// shared life token; an engine::Weak<T> keeps the token and the pointer and reads as null once the
// object is destroyed (its OnDestroy has run and it is being freed). "If the image still exists"
// is a null check, never a dangling pointer.
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
struct LifeToken {
    bool alive = true;
};
}  // namespace detail

// Base of Node and Component: not copyable, carries the life token that Weak<T> observes.
class Object {
public:
    Object() : life_(std::make_shared<detail::LifeToken>()) {}
    virtual ~Object() { life_->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once the object is destroyed (Weak references to it read null from then on).
    bool Alive() const { return life_->alive; }
    // The token Weak<T> shares; exposed for handle types of other layers.
    const std::shared_ptr<detail::LifeToken>& LifeToken() const { return life_; }

protected:
    // Marks the object dead before it is freed (called by the engine during teardown).
    void MarkDestroyed() { life_->alive = false; }

private:
    std::shared_ptr<detail::LifeToken> life_;
};

// A non-owning reference to a Node or a Component (subclass); null once the target is destroyed.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    // From a raw pointer (may be null).
    Weak(T* p) { Reset(p); }
    Weak(T& r) { Reset(&r); }
    // Converting from a Weak of a derived type.
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Weak(const Weak<U>& o) {
        Reset(static_cast<T*>(o.get()));
    }

    // Points at p (or nothing when p is null).
    void Reset(T* p = nullptr) {
        if (p) {
            life_ = static_cast<const Object*>(p)->LifeToken();
            ptr_ = p;
        } else {
            life_.reset();
            ptr_ = nullptr;
        }
    }
    Weak& operator=(T* p) {
        Reset(p);
        return *this;
    }

    // The target, or nullptr when unset or destroyed.
    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* Get() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    // True when the reference was set to an object that has been destroyed since.
    bool Expired() const { return life_ && !life_->alive; }

    friend bool operator==(const Weak& a, const Weak& b) { return a.get() == b.get(); }
    friend bool operator==(const Weak& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Weak& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::shared_ptr<detail::LifeToken> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
