#include "platform/physics/raycast_vehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <cmath>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/convert.h"
#include "platform/physics/world_impl.h"

namespace te::physics_detail {

namespace {

// Wheel rays go through the world's own exact casts: they skip triggers and the chassis the
// ray starts in, and hit large boxes and meshes precisely (Bullet's convex ray cast is loose by
// centimetres on a long road, which shakes a car at speed).
//
// A car's wheels all cast the same way from points close together, so before each vehicle
// step their rays are worked out as the vehicle will ask for them and cast as one batch (one
// walk of the broadphase instead of one a wheel; a batch finds what each cast alone finds).
// A ray asked for that is not the one foreseen is cast alone.
class WheelRaycaster : public btVehicleRaycaster {
  public:
    explicit WheelRaycaster(WorldImpl& world) : world_(world) {}

    // Casts the rays `vehicle`'s next update will ask for, as its own sums give them.
    void foresee(const btRaycastVehicle& vehicle) {
        next_ = 0;
        sources_.clear();
        targets_.clear();
        if (!batched) return;
        const btTransform& chassis = vehicle.getChassisWorldTransform();
        btVector3 ray(0, 0, 0);
        for (int i = 0; i < vehicle.getNumWheels(); ++i) {
            const btWheelInfo& wheel = vehicle.getWheelInfo(i);
            const btVector3 source = chassis(wheel.m_chassisConnectionPointCS);
            const btVector3 r = (chassis.getBasis() * wheel.m_wheelDirectionCS) *
                                (wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
            if (i == 0) ray = r;
            // A batch runs along one segment; wheels set otherwise are cast one by one.
            if (!(r == ray) || !physics_detail::finite(to_vec(source))) {
                sources_.clear();
                targets_.clear();
                return;
            }
            sources_.push_back(to_vec(source));
            targets_.push_back(source + r);
        }
        if (sources_.empty() || !physics_detail::finite(to_vec(ray))) {
            sources_.clear();
            targets_.clear();
            return;
        }
        world_.raycasts(sources_, to_vec(ray), ~0, points_);
    }

    void* castRay(const btVector3& from, const btVector3& to,
                  btVehicleRaycasterResult& result) override {
        const Vec3 a = to_vec(from), b = to_vec(to);
        const std::size_t k = next_++;
        RaycastPoint hit;
        if (k < sources_.size() && sources_[k] == a && targets_[k] == to) {
            hit = points_[k];
        } else {
            RaycastHit alone;
            if (world_.raycast(a, b, ~0, &alone))
                hit = RaycastPoint{alone.point, alone.normal, alone.distance, true};
        }
        if (!hit.hit) return nullptr;
        const float length = glm::length(b - a);
        result.m_hitPointInWorld = to_bt(hit.point);
        result.m_hitNormalInWorld = to_bt(hit.normal);
        result.m_distFraction = length > 0 ? hit.distance / length : 0;
        return this;  // the vehicle only asks whether something was hit
    }

    bool batched = true;

  private:
    WorldImpl& world_;
    std::vector<Vec3> sources_;
    std::vector<btVector3> targets_;
    std::vector<RaycastPoint> points_;
    std::size_t next_ = 0;
};

// Casts its wheels' rays together before each update.
class Vehicle : public btRaycastVehicle {
  public:
    Vehicle(const btVehicleTuning& tuning, btRigidBody* chassis, WheelRaycaster& raycaster)
        : btRaycastVehicle(tuning, chassis, &raycaster), raycaster_(raycaster) {}

    void updateVehicle(btScalar step) override {
        raycaster_.foresee(*this);
        btRaycastVehicle::updateVehicle(step);
    }

  private:
    WheelRaycaster& raycaster_;
};

}  // namespace

struct RaycastVehicle::Impl {
    VehicleSetup setup;
    bool configured = false;
    btRigidBody* chassis = nullptr;  // the Bullet body the vehicle was built on
    std::unique_ptr<WheelRaycaster> raycaster;
    std::unique_ptr<Vehicle> vehicle;
    float speed = 0;
    bool batched = true;

    void build(WorldImpl& world, btRigidBody& body) {
        chassis = &body;
        raycaster = std::make_unique<WheelRaycaster>(world);
        raycaster->batched = batched;
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = setup.suspension_stiffness;
        tuning.m_suspensionCompression = setup.damping_compression;
        tuning.m_suspensionDamping = setup.damping_relaxation;
        tuning.m_maxSuspensionTravelCm = setup.suspension_travel * 100;
        tuning.m_frictionSlip = setup.friction_slip;
        tuning.m_maxSuspensionForce = setup.max_suspension_force;
        vehicle = std::make_unique<Vehicle>(tuning, &body, *raycaster);
        vehicle->setCoordinateSystem(0, 1, 2);  // right x, up y, forward z
        for (const WheelSetup& w : setup.wheels) {
            btWheelInfo& info =
                vehicle->addWheel(to_bt(w.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                  setup.suspension_rest, setup.wheel_radius, tuning, w.front);
            info.m_rollInfluence = setup.roll_influence;
        }
    }
};

RaycastVehicle::RaycastVehicle() : impl_(std::make_unique<Impl>()) {}
RaycastVehicle::~RaycastVehicle() = default;

void RaycastVehicle::configure(const VehicleSetup& setup) {
    impl_->setup = setup;
    impl_->configured = true;
    impl_->vehicle.reset();
    impl_->chassis = nullptr;
}

bool RaycastVehicle::update(RigidBody& body, float dt, float engine_force, float brake_force,
                            float steer) {
    Impl& m = *impl_;
    impl_->speed = 0;
    PhysicsWorld* pw = body.engine().find_system<PhysicsWorld>();
    if (!pw || !m.configured || !(dt > 0)) return false;
    WorldImpl& w = *pw->impl_;
    w.prepare_query();
    auto it = w.bodies.find(body.serial_);
    if (it == w.bodies.end() || it->second->kinematic || !it->second->rb) return false;
    btRigidBody* rb = it->second->rb.get();
    // The world rebuilds a body when its kind changes (kinematic, mass): build on the new one.
    if (rb != m.chassis || !m.vehicle) m.build(w, *rb);

    const bool driven = engine_force != 0 || steer != 0;
    // A car at rest that the world has put to sleep stays asleep until it is driven.
    if (!rb->isActive()) {
        if (!driven) return true;
        rb->activate(true);
    }
    const int n = m.vehicle->getNumWheels();
    for (int i = 0; i < n; ++i) {
        const bool front = m.vehicle->getWheelInfo(i).m_bIsFrontWheel;
        m.vehicle->applyEngineForce(engine_force / static_cast<float>(n), i);
        // The vehicle takes its brake as a friction impulse per step.
        m.vehicle->setBrake(brake_force * dt, i);
        m.vehicle->setSteeringValue(front ? steer : 0, i);
    }
    m.vehicle->updateVehicle(dt);
    const btVector3 forward = rb->getWorldTransform().getBasis().getColumn(2);
    m.speed = static_cast<float>(rb->getLinearVelocity().dot(forward));
    return true;
}

void RaycastVehicle::set_batched_casts(bool batched) {
    impl_->batched = batched;
    if (impl_->raycaster) impl_->raycaster->batched = batched;
}

float RaycastVehicle::forward_speed() const {
    return impl_->speed;
}

std::size_t RaycastVehicle::wheel_count() const {
    return impl_->vehicle ? static_cast<std::size_t>(impl_->vehicle->getNumWheels())
                          : impl_->setup.wheels.size();
}

WheelReading RaycastVehicle::wheel(std::size_t index) const {
    WheelReading r;
    const Impl& m = *impl_;
    if (!m.vehicle || index >= wheel_count()) {
        if (index < m.setup.wheels.size())
            r.local_position =
                m.setup.wheels[index].connection - Vec3(0, m.setup.suspension_rest, 0);
        return r;
    }
    const btWheelInfo& info = m.vehicle->getWheelInfo(static_cast<int>(index));
    r.contact = info.m_raycastInfo.m_isInContact;
    r.suspension_length = static_cast<float>(info.m_raycastInfo.m_suspensionLength);
    r.rotation = static_cast<float>(info.m_rotation);
    r.steering = static_cast<float>(info.m_steering);
    const btVector3 c = info.m_chassisConnectionPointCS +
                        info.m_wheelDirectionCS * info.m_raycastInfo.m_suspensionLength;
    r.local_position = to_vec(c);
    return r;
}

}  // namespace te::physics_detail
