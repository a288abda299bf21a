#include <cmath>

#include "platform/core/scene.h"
#include "platform/physics/convert.h"
#include "platform/physics/world_impl.h"

namespace te {

using physics_detail::ColliderRec;
using physics_detail::Owner;
using physics_detail::ShapeKind;
using physics_detail::WorldImpl;

namespace {

constexpr float kMaxCast = 1e6f;  // longer casts are cut here

// Whether `p` (in the shape's frame) lies inside the solid shape. Casts starting inside a
// collider do not hit it, so a probe from inside a body does not find the body itself.
bool contains(const ColliderRec& rec, const btVector3& p) {
    switch (rec.kind) {
        case ShapeKind::box:
            return std::fabs(p.x()) <= rec.half_extents.x() &&
                   std::fabs(p.y()) <= rec.half_extents.y() &&
                   std::fabs(p.z()) <= rec.half_extents.z();
        case ShapeKind::sphere:
            return p.length2() <= rec.half_extents.x() * rec.half_extents.x();
        case ShapeKind::capsule: {
            btVector3 q = p;
            q[rec.axis] -= std::clamp(p[rec.axis], -rec.capsule_half, rec.capsule_half);
            return q.length2() <= rec.capsule_radius * rec.capsule_radius;
        }
        case ShapeKind::mesh:
        case ShapeKind::none:
            break;
    }
    return false;
}

// Exact entry of the segment o + t d, t in [0, best), into a primitive in its own frame.
// The origin is known to be outside.
bool hit_box(const btVector3& h, const btVector3& o, const btVector3& d, btScalar& t,
             btVector3& n) {
    btScalar lo = 0, hi = t;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        btScalar t1 = (-h[i] - o[i]) / d[i];
        btScalar t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > lo) {
            lo = t1;
            axis = i;
        }
        hi = std::min(hi, t2);
        if (lo > hi) return false;
    }
    if (axis < 0) return false;  // only when the origin is inside
    t = lo;
    n = btVector3(0, 0, 0);
    n[axis] = d[axis] > 0 ? -1 : 1;
    return true;
}

// Smallest root of |o + t d|^2 = r^2 in [0, t).
bool hit_sphere(btScalar r, const btVector3& o, const btVector3& d, btScalar& t, btVector3& n) {
    const btScalar a = d.length2();
    if (a <= 0) return false;
    const btScalar b = o.dot(d);
    const btScalar c = o.length2() - r * r;
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar root = (-b - std::sqrt(disc)) / a;
    if (root < 0 || root >= t) return false;
    t = root;
    n = (o + d * root) / r;
    return true;
}

bool hit_capsule(const ColliderRec& rec, const btVector3& o, const btVector3& d, btScalar& t,
                 btVector3& n) {
    const int k = rec.axis;
    const btScalar r = rec.capsule_radius;
    const btScalar half = rec.capsule_half;
    bool found = false;
    // The side: a cylinder about axis k, between the cap centres.
    btVector3 op = o, dp = d;
    op[k] = 0;
    dp[k] = 0;
    const btScalar a = dp.length2();
    if (a > btScalar(1e-12)) {
        const btScalar b = op.dot(dp);
        const btScalar c = op.length2() - r * r;
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar root = (-b - std::sqrt(disc)) / a;
            const btScalar along = o[k] + d[k] * root;
            if (root >= 0 && root < t && std::fabs(along) <= half) {
                t = root;
                n = (op + dp * root) / r;
                found = true;
            }
        }
    }
    // The caps: spheres at both ends.
    for (const btScalar end : {-half, half}) {
        btVector3 centre(0, 0, 0);
        centre[k] = end;
        btVector3 cn;
        if (hit_sphere(r, o - centre, d, t, cn)) {
            n = cn;
            found = true;
        }
    }
    return found;
}

// Candidates come from the broadphase tree; each collider is then tested exactly.
class Caster : public btBroadphaseRayCallback {
  public:
    Caster(const btVector3& from, const btVector3& to, std::uint32_t mask)
        : from_(from), to_(to), mask_(mask) {
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Owner* o = physics_detail::owner_of(obj);
        if (!o || o->trigger) return true;
        if (o->collider) {
            test(*o->collider, obj->getWorldTransform(), obj);
        } else if (o->body) {
            for (ColliderRec* c : o->body->children)
                test(*c, obj->getWorldTransform() * c->local, obj);
        }
        return true;
    }

    ColliderRec* best = nullptr;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};

  private:
    void test(ColliderRec& rec, const btTransform& world, const btCollisionObject* obj) {
        if (!rec.shape || rec.key.trigger) return;
        Collider* c = rec.collider.get();
        if (!c || !c->is_active_and_enabled()) return;
        const int layer = c->object().layer();
        if (layer < 0 || layer > 31 || ((mask_ >> layer) & 1u) == 0) return;
        btScalar t = fraction;
        btVector3 n;
        if (rec.kind == ShapeKind::mesh) {
            btCollisionWorld::ClosestRayResultCallback cb(from_, to_);
            cb.m_closestHitFraction = fraction;
            btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                            btTransform(btQuaternion::getIdentity(), to_),
                                            const_cast<btCollisionObject*>(obj), rec.shape.get(),
                                            world, cb);
            if (!cb.hasHit() || cb.m_closestHitFraction >= fraction) return;
            t = cb.m_closestHitFraction;
            n = cb.m_hitNormalWorld;
        } else {
            const btVector3 o = world.invXform(from_);
            const btVector3 d = world.getBasis().transpose() * (to_ - from_);
            if (contains(rec, o)) return;
            bool hit = false;
            if (rec.kind == ShapeKind::box)
                hit = hit_box(rec.half_extents, o, d, t, n);
            else if (rec.kind == ShapeKind::sphere)
                hit = hit_sphere(rec.half_extents.x(), o, d, t, n);
            else if (rec.kind == ShapeKind::capsule)
                hit = hit_capsule(rec, o, d, t, n);
            if (!hit || t >= fraction) return;
            n = world.getBasis() * n;
        }
        fraction = t;
        best = &rec;
        normal = n;
    }

    btVector3 from_, to_;
    std::uint32_t mask_;
};

}  // namespace

void WorldImpl::prepare_query() {
    if (delivering) return;  // handlers see the world as the step left it
    flush();
    if (placements_changed() || needs_sync) sync();
}

namespace {

// Hands every proxy whose box meets the query's box to a list.
class Gatherer : public btBroadphaseAabbCallback {
  public:
    explicit Gatherer(std::vector<const btBroadphaseProxy*>& out) : out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out_.push_back(proxy);
        return true;
    }

  private:
    std::vector<const btBroadphaseProxy*>& out_;
};

// What a cast from `from` to `to` found, as raycast tells it.
bool tell_hit(const Caster& caster, const Vec3& from, const Vec3& to, RaycastHit* hit) {
    if (!caster.best) return false;
    Collider* c = caster.best->collider.get();
    if (!c) return false;
    if (hit) {
        const float length = glm::length(to - from);
        hit->distance = caster.fraction * length;
        hit->point = from + (to - from) * caster.fraction;
        btVector3 n = caster.normal;
        if (n.length2() > 0) n.normalize();
        hit->normal = physics_detail::to_vec(n);
        hit->collider = Ref<Collider>(c);
        hit->object = Ref<SceneObject>(&c->object());
    }
    return true;
}

}  // namespace

std::size_t WorldImpl::raycasts(const std::vector<Vec3>& from, const Vec3& offset, int mask,
                                std::vector<RaycastHit>& hits) {
    prepare_query();
    hits.assign(from.size(), RaycastHit{});
    if (from.empty()) return 0;
    btVector3 lo = physics_detail::to_bt(from.front()), hi = lo;
    for (const Vec3& f : from)
        for (const Vec3& p : {f, f + offset}) {
            lo.setMin(physics_detail::to_bt(p));
            hi.setMax(physics_detail::to_bt(p));
        }
    cast_candidates.clear();
    Gatherer gatherer(cast_candidates);
    broadphase.aabbTest(lo, hi, gatherer);
    // A collider's box holds all of it, so one whose box a segment's own box misses cannot be
    // hit by it; the tolerance only keeps a graze along a face among the candidates.
    const btVector3 tolerance(btScalar(0.01), btScalar(0.01), btScalar(0.01));
    std::size_t count = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const Vec3 to = from[i] + offset;
        const btVector3 a = physics_detail::to_bt(from[i]);
        const btVector3 b = physics_detail::to_bt(to);
        btVector3 seg_lo = a, seg_hi = a;
        seg_lo.setMin(b);
        seg_hi.setMax(b);
        seg_lo -= tolerance;
        seg_hi += tolerance;
        Caster caster(a, b, static_cast<std::uint32_t>(mask));
        for (const btBroadphaseProxy* proxy : cast_candidates)
            if (TestAabbAgainstAabb2(seg_lo, seg_hi, proxy->m_aabbMin, proxy->m_aabbMax))
                caster.process(proxy);
        if (tell_hit(caster, from[i], to, &hits[i])) ++count;
    }
    return count;
}

bool WorldImpl::raycast(const Vec3& from, const Vec3& to, int mask, RaycastHit* hit) {
    prepare_query();
    const btVector3 a = physics_detail::to_bt(from);
    const btVector3 b = physics_detail::to_bt(to);
    Caster caster(a, b, static_cast<std::uint32_t>(mask));
    broadphase.rayTest(a, b, caster);
    return tell_hit(caster, from, to, hit);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float max_distance,
                           int layer_mask, RaycastHit* hit) {
    if (hit) *hit = RaycastHit{};
    if (layer_mask == 0 || !physics_detail::finite(origin) || !physics_detail::finite(direction))
        return false;
    if (!(max_distance > 0)) return false;  // also NaN
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length)) return false;
    const float reach = std::min(max_distance, kMaxCast);
    return impl_->raycast(origin, origin + direction / length * reach, layer_mask, hit);
}

bool PhysicsWorld::linecast(const Vec3& from, const Vec3& to, int layer_mask, RaycastHit* hit) {
    if (hit) *hit = RaycastHit{};
    if (layer_mask == 0 || !physics_detail::finite(from) || !physics_detail::finite(to))
        return false;
    const float length = glm::length(to - from);
    if (!(length > 0)) return false;
    if (length > kMaxCast) return raycast(from, to - from, kMaxCast, layer_mask, hit);
    return impl_->raycast(from, to, layer_mask, hit);
}

bool raycast(Scene& scene, const Vec3& origin, const Vec3& direction, float max_distance,
             int layer_mask, RaycastHit* hit) {
    if (PhysicsWorld* w = scene.engine().find_system<PhysicsWorld>())
        return w->raycast(origin, direction, max_distance, layer_mask, hit);
    if (hit) *hit = RaycastHit{};
    return false;
}

std::size_t PhysicsWorld::raycasts(const std::vector<Vec3>& origins, const Vec3& direction,
                                   float max_distance, int layer_mask,
                                   std::vector<RaycastHit>& hits) {
    const float length = glm::length(direction);
    // The same refusals as raycast's, for all of them.
    if (layer_mask == 0 || !physics_detail::finite(direction) || !(max_distance > 0) ||
        !(length > 0) || !std::isfinite(length)) {
        hits.assign(origins.size(), RaycastHit{});
        return 0;
    }
    const float reach = std::min(max_distance, kMaxCast);
    const Vec3 offset = direction / length * reach;
    for (const Vec3& o : origins)
        if (!physics_detail::finite(o)) {  // rare: cast them one by one
            hits.assign(origins.size(), RaycastHit{});
            std::size_t count = 0;
            for (std::size_t i = 0; i < origins.size(); ++i)
                if (raycast(origins[i], direction, max_distance, layer_mask, &hits[i])) ++count;
            return count;
        }
    return impl_->raycasts(origins, offset, layer_mask, hits);
}

std::size_t raycasts(Scene& scene, const std::vector<Vec3>& origins, const Vec3& direction,
                     float max_distance, int layer_mask, std::vector<RaycastHit>& hits) {
    if (PhysicsWorld* w = scene.engine().find_system<PhysicsWorld>())
        return w->raycasts(origins, direction, max_distance, layer_mask, hits);
    hits.assign(origins.size(), RaycastHit{});
    return 0;
}

bool linecast(Scene& scene, const Vec3& from, const Vec3& to, int layer_mask, RaycastHit* hit) {
    if (PhysicsWorld* w = scene.engine().find_system<PhysicsWorld>())
        return w->linecast(from, to, layer_mask, hit);
    if (hit) *hit = RaycastHit{};
    return false;
}

}  // namespace te
