// Physics cost at the scale of a busy level: 200 dynamic bodies over 2,000 static colliders
// and 50 triggers; one world step once they have settled, the same step in bare Bullet with
// the same bodies, and 1,000 ray casts.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "scenery.h"

namespace {

struct Level {
    te::Engine engine{
        te::EngineConfig{.types = {te::register_core_types, te::register_physics_types}}};
    te::PhysicsWorld& world = engine.system<te::PhysicsWorld>();

    Level() {
        te::Log::set_stderr_enabled(false);
        auto& scene = engine.scene();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0, 1);
        auto& ground = scene.create_object("ground");
        ground.transform().set_position({0, -0.5f, 0});
        ground.add_component<te::BoxCollider>().set_size({400, 1, 400});
        // 2,000 static pieces of scenery on a 200 x 200 field: buildings, posts, rocks.
        bench::add_scenery(scene, rng, 1999, 100);
        for (int i = 0; i < 50; ++i) {
            auto& o = scene.create_object("zone" + std::to_string(i));
            o.transform().set_position({-100 + 200 * u(rng), 2, -100 + 200 * u(rng)});
            auto& c = o.add_component<te::BoxCollider>();
            c.set_size({8, 4, 8});
            c.set_trigger(true);
        }
        for (int i = 0; i < 200; ++i) {
            auto& o = scene.create_object("body" + std::to_string(i));
            o.transform().set_position({-90 + 180 * u(rng), 5 + 20 * u(rng), -90 + 180 * u(rng)});
            o.add_component<te::RigidBody>().set_mass(1 + 10 * u(rng));
            if (i % 2)
                o.add_component<te::BoxCollider>().set_size({1, 1, 2});
            else
                o.add_component<te::SphereCollider>().set_radius(0.5f);
        }
        engine.run_frames(2, 0.02f);
    }
};

// The level's colliders and bodies straight in Bullet, as a program without our layer would
// hold them: a compound per body (ours are compounds too), gravity from the world, Bullet's
// own sleeping with the thresholds our bodies use.
struct BareBullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BareBullet(te::Scene& scene) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        for (te::Collider* c : scene.all_components<te::Collider>()) {
            te::SceneObject* o = &c->object();
            btCollisionShape* shape = nullptr;
            if (auto* box = dynamic_cast<te::BoxCollider*>(c))
                shape = keep(std::make_unique<btBoxShape>(
                    btVector3(box->size().x / 2, box->size().y / 2, box->size().z / 2)));
            else if (auto* ball = dynamic_cast<te::SphereCollider*>(c))
                shape = keep(std::make_unique<btSphereShape>(ball->radius()));
            else if (auto* cap = dynamic_cast<te::CapsuleCollider*>(c))
                shape = keep(std::make_unique<btCapsuleShape>(
                    cap->radius(), std::max(0.0f, cap->height() - 2 * cap->radius())));
            if (!shape) continue;
            const te::Vec3 p = o->transform().position();
            const te::Quat q = o->transform().rotation();
            const btTransform t(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
            if (auto* rb = o->get_component<te::RigidBody>()) {
                auto compound = std::make_unique<btCompoundShape>(true, 1);
                compound->addChildShape(btTransform::getIdentity(), shape);
                btVector3 inertia;
                compound->calculateLocalInertia(rb->mass(), inertia);
                btRigidBody::btRigidBodyConstructionInfo info(rb->mass(), nullptr, compound.get(),
                                                              inertia);
                keep(std::move(compound));
                auto body = std::make_unique<btRigidBody>(info);
                body->setWorldTransform(t);
                body->setSleepingThresholds(0.1f, 0.1f);
                world.addRigidBody(body.get());
                objects.push_back(std::move(body));
            } else {
                auto s = std::make_unique<btCollisionObject>();
                s->setCollisionShape(shape);
                s->setWorldTransform(t);
                int flags = btCollisionObject::CF_STATIC_OBJECT;
                if (c->is_trigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
                s->setCollisionFlags(flags);
                world.addCollisionObject(s.get());
                s->forceActivationState(ISLAND_SLEEPING);
                objects.push_back(std::move(s));
            }
        }
    }
    ~BareBullet() {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    btCollisionShape* keep(std::unique_ptr<btCollisionShape> s) {
        shapes.push_back(std::move(s));
        return shapes.back().get();
    }
    void step() { world.stepSimulation(0.02f, 0, 0.02f); }
    int awake() const {
        int n = 0;
        for (const auto& o : objects)
            n += !o->isStaticObject() && o->isActive();
        return n;
    }
};

// Steps before measuring: 10 s of game time, for the bodies to land, settle and fall asleep.
constexpr int kSettle = 500;
// Steps measured: the same 40 s of game time in both worlds, as bodies still fall asleep
// over it (a run of its own length each would compare different numbers of sleepers).
constexpr int kMeasured = 2000;

void BM_PhysicsStep(benchmark::State& state) {
    Level level;
    for (int i = 0; i < kSettle; ++i)
        level.world.physics_step(0.02f);
    for (auto _ : state)
        level.world.physics_step(0.02f);
    int awake = 0;
    for (te::RigidBody* b : level.engine.scene().all_components<te::RigidBody>())
        awake += !b->is_sleeping();
    state.counters["awake"] = awake;
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PhysicsStep)->Iterations(kMeasured)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
    Level level;  // built from the same scene, two frames after it loaded
    BareBullet bare(level.engine.scene());
    for (int i = 0; i < kSettle; ++i)
        bare.step();
    for (auto _ : state)
        bare.step();
    state.counters["awake"] = bare.awake();
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BareBulletStep)->Iterations(kMeasured)->Unit(benchmark::kMicrosecond);

// The first two seconds, while the bodies fall and land: every body awake in both worlds.
void BM_PhysicsStepFalling(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            level->world.physics_step(0.02f);
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsStepFalling)->Unit(benchmark::kMillisecond);

void BM_BareBulletStepFalling(benchmark::State& state) {
    Level level;
    for (auto _ : state) {
        state.PauseTiming();
        auto bare = std::make_unique<BareBullet>(level.engine.scene());
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i)
            bare->step();
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareBulletStepFalling)->Unit(benchmark::kMillisecond);

void BM_Raycasts1000(benchmark::State& state) {
    Level level;
    for (int i = 0; i < 100; ++i)
        level.world.physics_step(0.02f);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    struct Ray {
        te::Vec3 from, dir;
    };
    std::vector<Ray> rays;
    rays.reserve(1000);
    for (int i = 0; i < 1000; ++i)
        rays.push_back({{100 * u(rng), 3 + 2 * u(rng), 100 * u(rng)},
                        glm::normalize(te::Vec3(u(rng), -0.2f, u(rng)))});
    te::RaycastHit hit;
    for (auto _ : state) {
        int hits = 0;
        for (const Ray& r : rays)
            hits += level.world.raycast(r.from, r.dir, 50, ~0, &hit);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Raycasts1000)->Unit(benchmark::kMicrosecond);

}  // namespace
