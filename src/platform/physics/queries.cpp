#include <algorithm>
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

// Whether a cast may hit the collider at all: solid, live, active, on a layer of the mask.
bool castable(const ColliderRec& rec, std::uint32_t mask) {
    if (!rec.shape || rec.key.trigger) return false;
    Collider* c = rec.collider.get();
    if (!c || !c->is_active_and_enabled()) return false;
    const int layer = c->object().layer();
    return layer >= 0 && layer <= 31 && ((mask >> layer) & 1u) != 0;
}

// Where the segment `from`-`to` enters the collider placed at `world` (`to_local` its basis
// transposed), as a fraction of the segment below `fraction`; false when it does not.
bool shape_hit(const ColliderRec& rec, const btTransform& world, const btMatrix3x3& to_local,
               const btCollisionObject* obj, const btVector3& from, const btVector3& to,
               btScalar fraction, btScalar& t, btVector3& n) {
    t = fraction;
    if (rec.kind == ShapeKind::mesh) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_closestHitFraction = fraction;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(obj), rec.shape.get(), world,
                                        cb);
        if (!cb.hasHit() || cb.m_closestHitFraction >= fraction) return false;
        t = cb.m_closestHitFraction;
        n = cb.m_hitNormalWorld;
        return true;
    }
    // The same sums as world.invXform(from) and the basis transposed times the segment.
    const btVector3 o = to_local * (from - world.getOrigin());
    const btVector3 d = to_local * (to - from);
    if (contains(rec, o)) return false;
    bool hit = false;
    if (rec.kind == ShapeKind::box)
        hit = hit_box(rec.half_extents, o, d, t, n);
    else if (rec.kind == ShapeKind::sphere)
        hit = hit_sphere(rec.half_extents.x(), o, d, t, n);
    else if (rec.kind == ShapeKind::capsule)
        hit = hit_capsule(rec, o, d, t, n);
    if (!hit || t >= fraction) return false;
    n = world.getBasis() * n;
    return true;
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
    // Another collider was met at the nearest hit's very distance: which of the two is told
    // follows the order of the walk.
    bool tied() const { return best && tie_ == fraction; }

  private:
    void test(ColliderRec& rec, const btTransform& world, const btCollisionObject* obj) {
        if (!castable(rec, mask_)) return;
        btScalar t;
        btVector3 n;
        // Along the whole segment: a shape's nearest entry does not depend on the bound, and
        // an entry at the nearest distance so far is seen as the tie it is.
        if (!shape_hit(rec, world, world.getBasis().transpose(), obj, from_, to_, 1, t, n)) return;
        if (t == fraction) tie_ = t;
        if (t >= fraction) return;
        fraction = t;
        best = &rec;
        normal = n;
    }
    btScalar tie_ = -1;

    btVector3 from_, to_;
    std::uint32_t mask_;
};

}  // namespace

void WorldImpl::prepare_query() {
    if (delivering) return;  // handlers see the world as the step left it
    flush();
    if (placements_changed() || needs_sync) sync();
}

void WorldImpl::check_movers() {
    if (movers_checked) return;
    movers_checked = true;
    const auto& movers = world.movers();
    const int moving = broadphase.m_sets[0].m_leaves, fixed = broadphase.m_sets[1].m_leaves;
    bool same =
        moving == leaves_moving && fixed == leaves_fixed && movers.size() == mover_places.size();
    mover_places.resize(movers.size());
    const bool known = !movers_unknown && world.bounds_known();
    for (std::size_t i = 0; i < movers.size(); ++i) {
        const btCollisionObject* o = movers[i];
        MoverPlace& p = mover_places[i];
        if (known && p.object == o && !o->isActive() && world.refreshed(i) < movers_looked_at)
            continue;
        const btTransform& t = o->getWorldTransform();
        const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
        btVector3 lo(0, 0, 0), hi(0, 0, 0), leaf_lo(0, 0, 0), leaf_hi(0, 0, 0);
        if (proxy) {
            lo = proxy->m_aabbMin;
            hi = proxy->m_aabbMax;
            if (proxy->leaf) {
                leaf_lo = proxy->leaf->volume.Mins();
                leaf_hi = proxy->leaf->volume.Maxs();
            }
        }
        if (same && p.object == o && p.world.getOrigin() == t.getOrigin() &&
            p.world.getBasis() == t.getBasis() && p.aabb_min == lo && p.aabb_max == hi &&
            p.leaf_min == leaf_lo && p.leaf_max == leaf_hi)
            continue;
        same = false;
        p = MoverPlace{o, t, lo, hi, leaf_lo, leaf_hi};
    }
    leaves_moving = moving;
    leaves_fixed = fixed;
    movers_looked_at = world.bounds_passes();
    movers_unknown = false;
    if (!same) ++cast_version;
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

// Where a cast from `from` to `to` that stopped at `fraction` with `normal` hit, as raycast
// tells it.
void tell_point(const Vec3& from, const Vec3& to, btScalar fraction, btVector3 normal, Vec3& point,
                Vec3& unit_normal, float& distance) {
    const float length = glm::length(to - from);
    distance = fraction * length;
    point = from + (to - from) * fraction;
    if (normal.length2() > 0) normal.normalize();
    unit_normal = physics_detail::to_vec(normal);
}

// What a cast found, as raycast tells it. The collider's own reference is copied, which is
// cheaper than making a new one from it.
bool tell_hit(ColliderRec* best, btScalar fraction, const btVector3& normal, const Vec3& from,
              const Vec3& to, RaycastHit* hit) {
    if (!best) return false;
    Collider* c = best->collider.get();
    if (!c) return false;
    if (hit) {
        tell_point(from, to, fraction, normal, hit->point, hit->normal, hit->distance);
        hit->collider = best->collider;
        hit->object = Ref<SceneObject>(&c->object());
    }
    return true;
}

}  // namespace

void WorldImpl::prepare_batch(const std::vector<Vec3>& from, const Vec3& offset, int mask) {
    prepare_query();
    const std::size_t n = from.size();
    casts.resize(n);
    cast_targets.clear();
    cast_keys.clear();
    if (n == 0) return;
    // The casts first: the box around them all is the one the candidates are gathered in.
    // A collider's box holds all of it, so one whose box a segment's own box misses cannot be
    // hit by it; the tolerance only keeps a graze along a face among the candidates.
    const btVector3 tolerance(btScalar(0.01), btScalar(0.01), btScalar(0.01));
    btVector3 lo(0, 0, 0), hi(0, 0, 0), lo_least(0, 0, 0), lo_most(0, 0, 0);
    for (std::size_t i = 0; i < n; ++i) {
        Cast& c = casts[i];
        const Vec3 to = from[i] + offset;
        c.from = physics_detail::to_bt(from[i]);
        c.to = physics_detail::to_bt(to);
        c.lo = c.from;
        c.hi = c.from;
        c.lo.setMin(c.to);
        c.hi.setMax(c.to);
        if (i == 0) {
            lo = c.lo;
            hi = c.hi;
        } else {
            lo.setMin(c.lo);
            hi.setMax(c.hi);
        }
        c.lo -= tolerance;
        c.hi += tolerance;
        c.fraction = 1;
        c.best = nullptr;
        c.normal = btVector3(0, 0, 0);
        if (i == 0) {
            lo_least = c.lo;
            lo_most = c.lo;
        } else {
            lo_least.setMin(c.lo);
            lo_most.setMax(c.lo);
        }
    }
    cast_candidates.clear();
    Gatherer gatherer(cast_candidates);
    broadphase.aabbTest(lo, hi, gatherer);

    // The colliders the casts may hit, in the order a single cast meets them among the
    // candidates, each placed once for the whole batch.
    const auto bits = static_cast<std::uint32_t>(mask);
    cast_targets.clear();
    const auto add = [&](ColliderRec& rec, const btTransform& world, const btCollisionObject* obj,
                         const btBroadphaseProxy* proxy) {
        if (castable(rec, bits))
            cast_targets.push_back({&rec, obj, world, world.getBasis().transpose(),
                                    proxy->m_aabbMin, proxy->m_aabbMax});
    };
    for (const btBroadphaseProxy* proxy : cast_candidates) {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Owner* o = physics_detail::owner_of(obj);
        if (!o || o->trigger) continue;
        if (o->collider) {
            add(*o->collider, obj->getWorldTransform(), obj, proxy);
        } else if (o->body) {
            for (ColliderRec* c : o->body->children)
                add(*c, obj->getWorldTransform() * c->local, obj, proxy);
        }
    }

    // The casts sorted along the axis their boxes are spread over most (across the way of
    // parallel casts), so each collider meets only those whose boxes reach it along that axis.
    // Which of two casts with the same key comes first does not matter: each keeps its own hit.
    const int axis = (lo_most - lo_least).maxAxis();
    cast_axis = axis;
    cast_widest = 0;
    cast_keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        cast_keys[i] = {casts[i].lo[axis], static_cast<std::uint32_t>(i)};
        cast_widest = std::max(cast_widest, casts[i].hi[axis] - casts[i].lo[axis]);
    }
    std::sort(cast_keys.begin(), cast_keys.end(),
              [](const CastKey& x, const CastKey& y) { return x.lo < y.lo; });
}

// Calls `visit` with every cast of the batch whose box meets the target's box, until it
// answers false.
template <class Visit>
void WorldImpl::casts_reaching(const CastTarget& target, Visit&& visit) {
    const int axis = cast_axis;
    // (Twice the widest and a metre more: room for the rounding of these sums.)
    const btScalar first = target.aabb_min[axis] - (2 * cast_widest + 1);
    auto it = std::lower_bound(cast_keys.begin(), cast_keys.end(), first,
                               [](const CastKey& k, btScalar v) { return k.lo < v; });
    for (; it != cast_keys.end() && it->lo <= target.aabb_max[axis]; ++it) {
        Cast& c = casts[it->index];
        if (TestAabbAgainstAabb2(c.lo, c.hi, target.aabb_min, target.aabb_max) && !visit(c)) return;
    }
}

// Whether the cast `c` enters the target nearer than anything it has met so far; if so,
// that is its hit now.
bool WorldImpl::nearer(Cast& c, const CastTarget& target) {
    btScalar t;
    btVector3 n;
    if (!shape_hit(*target.rec, target.world, target.to_local, target.obj, c.from, c.to, c.fraction,
                   t, n))
        return false;
    c.fraction = t;
    c.best = target.rec;
    c.normal = n;
    return true;
}

void WorldImpl::cast_batch(const std::vector<Vec3>& from, const Vec3& offset, int mask) {
    prepare_batch(from, offset, mask);
    // Each cast meets the colliders in the same order as alone, so it finds the same one.
    for (const CastTarget& target : cast_targets)
        casts_reaching(target, [&](Cast& c) {
            nearer(c, target);
            return true;
        });
}

bool WorldImpl::highest_hit(const std::vector<Vec3>& from, const Vec3& offset, int mask,
                            float& top) {
    prepare_batch(from, offset, mask);
    // From the colliders reaching highest down; once the highest point found stands above
    // the next one's box (and a metre more for rounding), nothing lower can beat it. A cast
    // meets them in another order than alone, but a hit nearer along a cast that goes down
    // is never lower, so the highest of the hits is the highest of the nearest hits.
    target_order.resize(cast_targets.size());
    for (std::size_t i = 0; i < cast_targets.size(); ++i)
        target_order[i] = static_cast<std::uint32_t>(i);
    std::sort(target_order.begin(), target_order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return cast_targets[a].aabb_max.y() > cast_targets[b].aabb_max.y();
    });
    // Casts straight down from one height, all as long: they enter a box turned about the
    // upright axis alone (the ground, most buildings) through its top at the very same
    // fraction, sums of the same numbers, so the first of them to hit it tells for them all.
    bool plumb = true;
    for (const Cast& c : casts)
        plumb = plumb && c.from.y() == casts[0].from.y() && c.to.y() == casts[0].to.y() &&
                c.from.x() == c.to.x() && c.from.z() == c.to.z();
    bool found = false;
    for (const std::uint32_t k : target_order) {
        const CastTarget& target = cast_targets[k];
        if (found && top >= target.aabb_max.y() + 1) break;
        const btMatrix3x3& m = target.to_local;
        const bool level = plumb && target.rec->kind == ShapeKind::box && m[0][1] == 0 &&
                           m[2][1] == 0 && m[1][0] == 0 && m[1][2] == 0;
        casts_reaching(target, [&](Cast& c) {
            if (!nearer(c, target)) return true;
            const auto i = static_cast<std::size_t>(&c - casts.data());
            Vec3 point, normal;
            float distance;
            tell_point(from[i], from[i] + offset, c.fraction, c.normal, point, normal, distance);
            if (!found || point.y > top) top = point.y;
            found = true;
            return !level;
        });
    }
    return found;
}

std::size_t WorldImpl::raycasts(const std::vector<Vec3>& from, const Vec3& offset, int mask,
                                std::vector<RaycastHit>& hits) {
    cast_batch(from, offset, mask);
    hits.assign(from.size(), RaycastHit{});
    std::size_t count = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const Cast& c = casts[i];
        if (tell_hit(c.best, c.fraction, c.normal, from[i], from[i] + offset, &hits[i])) ++count;
    }
    return count;
}

std::size_t WorldImpl::raycasts(const std::vector<Vec3>& from, const Vec3& offset, int mask,
                                std::vector<RaycastPoint>& hits) {
    cast_batch(from, offset, mask);
    hits.resize(from.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const Cast& c = casts[i];
        RaycastPoint& h = hits[i];
        h = RaycastPoint{};
        // The batch's colliders were live when it began and no code of ours ran since.
        if (!c.best) continue;
        tell_point(from[i], from[i] + offset, c.fraction, c.normal, h.point, h.normal, h.distance);
        h.hit = true;
        ++count;
    }
    return count;
}

// The broadphase's own ray walk, meeting the same boxes in the same order (the moving set, then
// the resting one; from each node its second child first) without setting up a stack per ray.
void WorldImpl::ray_walk(const btVector3& from, btBroadphaseRayCallback& callback) {
    for (const btDbvt& set : broadphase.m_sets) {
        if (!set.m_root) continue;
        ray_stack.clear();
        ray_stack.push_back(set.m_root);
        btVector3 bounds[2];
        while (!ray_stack.empty()) {
            const btDbvtNode* node = ray_stack.back();
            ray_stack.pop_back();
            // (Bullet widens the node by the ray's own box, here none.)
            bounds[0] = node->volume.Mins();
            bounds[1] = node->volume.Maxs();
            btScalar tmin = 1, lambda_min = 0;
            if (!btRayAabb2(from, callback.m_rayDirectionInverse, callback.m_signs, bounds, tmin,
                            lambda_min, callback.m_lambda_max))
                continue;
            if (node->isinternal()) {
                ray_stack.push_back(node->childs[0]);
                ray_stack.push_back(node->childs[1]);
            } else {
                callback.process(static_cast<const btBroadphaseProxy*>(node->data));
            }
        }
    }
}

bool WorldImpl::raycast(const Vec3& from, const Vec3& to, int mask, RaycastHit* hit) {
    prepare_query();
    const btVector3 a = physics_detail::to_bt(from);
    const btVector3 b = physics_detail::to_bt(to);
    const auto bits = static_cast<std::uint32_t>(mask);
    // Handlers run before the world takes in their changes: they always cast afresh.
    const bool memo = !delivering;
    if (memo) {
        check_movers();
        for (const CastMemo& m : memos) {
            if (m.version != cast_version || m.mask != bits || !(m.from == a) || !(m.to == b))
                continue;
            if (m.hit && !m.result.collider) break;  // cannot be, but never tell a gone one
            if (hit) *hit = m.result;
            return m.hit;
        }
    }
    Caster caster(a, b, bits);
    ray_walk(a, caster);
    RaycastHit found;
    const bool got = tell_hit(caster.best, caster.fraction, caster.normal, from, to, &found);
    if (memo && !caster.tied()) {
        CastMemo& m = memos[next_memo];
        next_memo = (next_memo + 1) % memos.size();
        m = CastMemo{a, b, bits, cast_version, got, found};
    }
    if (hit && got) *hit = std::move(found);
    return got;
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

namespace {

// The segment every cast of a batch runs along, or false when raycast would refuse them all.
bool batch_offset(const Vec3& direction, float max_distance, int layer_mask, Vec3& offset) {
    const float length = glm::length(direction);
    if (layer_mask == 0 || !physics_detail::finite(direction) || !(max_distance > 0) ||
        !(length > 0) || !std::isfinite(length))
        return false;
    offset = direction / length * std::min(max_distance, kMaxCast);
    return true;
}

bool all_finite(const std::vector<Vec3>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Vec3& p) { return physics_detail::finite(p); });
}

}  // namespace

std::size_t PhysicsWorld::raycasts(const std::vector<Vec3>& origins, const Vec3& direction,
                                   float max_distance, int layer_mask,
                                   std::vector<RaycastHit>& hits) {
    Vec3 offset;
    if (!batch_offset(direction, max_distance, layer_mask, offset)) {
        hits.assign(origins.size(), RaycastHit{});
        return 0;
    }
    if (!all_finite(origins)) {  // rare: cast them one by one
        hits.assign(origins.size(), RaycastHit{});
        std::size_t count = 0;
        for (std::size_t i = 0; i < origins.size(); ++i)
            if (raycast(origins[i], direction, max_distance, layer_mask, &hits[i])) ++count;
        return count;
    }
    return impl_->raycasts(origins, offset, layer_mask, hits);
}

std::size_t PhysicsWorld::raycasts(const std::vector<Vec3>& origins, const Vec3& direction,
                                   float max_distance, int layer_mask,
                                   std::vector<RaycastPoint>& hits) {
    Vec3 offset;
    if (!batch_offset(direction, max_distance, layer_mask, offset)) {
        hits.assign(origins.size(), RaycastPoint{});
        return 0;
    }
    if (!all_finite(origins)) {
        hits.assign(origins.size(), RaycastPoint{});
        std::size_t count = 0;
        for (std::size_t i = 0; i < origins.size(); ++i) {
            RaycastHit hit;
            if (!raycast(origins[i], direction, max_distance, layer_mask, &hit)) continue;
            hits[i] = RaycastPoint{hit.point, hit.normal, hit.distance, true};
            ++count;
        }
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

std::size_t raycasts(Scene& scene, const std::vector<Vec3>& origins, const Vec3& direction,
                     float max_distance, int layer_mask, std::vector<RaycastPoint>& hits) {
    if (PhysicsWorld* w = scene.engine().find_system<PhysicsWorld>())
        return w->raycasts(origins, direction, max_distance, layer_mask, hits);
    hits.assign(origins.size(), RaycastPoint{});
    return 0;
}

bool PhysicsWorld::highest_hit(const std::vector<Vec3>& origins, const Vec3& direction,
                               float max_distance, int layer_mask, float& top) {
    Vec3 offset;
    if (!batch_offset(direction, max_distance, layer_mask, offset)) return false;
    // Going down, a nearer hit is never lower; otherwise every cast's own hit is needed.
    if (all_finite(origins) && offset.y <= 0)
        return impl_->highest_hit(origins, offset, layer_mask, top);
    std::vector<RaycastPoint> hits;
    raycasts(origins, direction, max_distance, layer_mask, hits);
    bool found = false;
    for (const RaycastPoint& h : hits)
        if (h.hit) {
            if (!found || h.point.y > top) top = h.point.y;
            found = true;
        }
    return found;
}

bool highest_hit(Scene& scene, const std::vector<Vec3>& origins, const Vec3& direction,
                 float max_distance, int layer_mask, float& top) {
    PhysicsWorld* w = scene.engine().find_system<PhysicsWorld>();
    return w && w->highest_hit(origins, direction, max_distance, layer_mask, top);
}

bool linecast(Scene& scene, const Vec3& from, const Vec3& to, int layer_mask, RaycastHit* hit) {
    if (PhysicsWorld* w = scene.engine().find_system<PhysicsWorld>())
        return w->linecast(from, to, layer_mask, hit);
    if (hit) *hit = RaycastHit{};
    return false;
}

}  // namespace te
