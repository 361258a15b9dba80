// One physics step, side by side: our world (the rigs' drive, the sync of bodies and objects, Bullet, the
// contact reports) with N standing ragdoll fighters, and a bare Bullet world holding the same bodies and
// constraints, driven by the same spring in a plain loop.
//
//   bench_physics --benchmark_filter=Step
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <map>
#include <memory>
#include <vector>

#include "content/TestArena.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/RagdollRig.h"

namespace rb {
namespace {

constexpr int kWarmUpFrames = 60;

EngineConfig Quiet() {
  EngineConfig c;
  c.logToStderr = false;
  return c;
}

struct Arena {
  explicit Arena(int fighters) : engine(Quiet()) {
    engine.Scenes().Register("Bench", [fighters, this](Scene& s) {
      TestArenaOptions o;
      o.fighters = fighters;
      roots = TestArena::Build(s, o);
    });
    engine.Scenes().LoadNow("Bench");
    engine.RunFrames(kWarmUpFrames);  // standing, settled
  }
  void Step() {
    Time& t = engine.GetTime();
    t.BeginPhysicsStep();
    engine.CurrentScene()->RunPhysicsStep(Time::kFixedDelta);
    t.EndPhysicsStep();
  }
  Engine engine;
  std::vector<SceneObject*> roots;
};

// The same world with nothing of ours in it: each body and constraint copied from the live one.
class BareWorld {
 public:
  explicit BareWorld(Arena& arena) : world(&dispatcher, &broadphase, &solver, &config) {
    filter.owner = this;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    btDiscreteDynamicsWorld& live = arena.engine.CurrentScene()->System<PhysicsWorld>().Native();
    world.setGravity(live.getGravity());
    world.getSolverInfo().m_numIterations = live.getSolverInfo().m_numIterations;

    std::map<const btCollisionObject*, int> fighterOf;
    std::map<const btCollisionObject*, const RagdollRig*> rigOf;
    for (std::size_t f = 0; f < arena.roots.size(); ++f) {
      fighterOf[arena.roots[f]->GetComponent<PhysicsBody>()->Native()] = static_cast<int>(f);
      const RagdollRig* rig = arena.roots[f]->GetComponent<RagdollRig>();
      for (std::size_t b = 0; b < kBoneCount; ++b)
        fighterOf[rig->Limb(static_cast<Bone>(b))->Native()] = static_cast<int>(f);
    }
    std::map<const btRigidBody*, btRigidBody*> copyOf;
    const btCollisionObjectArray& objects = live.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject* o = objects[i];
      const btRigidBody* rb = btRigidBody::upcast(o);
      btCollisionShape* shape = Clone(*o->getCollisionShape());
      btScalar mass = rb && rb->getInvMass() > 0 ? 1 / rb->getInvMass() : 0;
      btVector3 inertia(0, 0, 0);
      if (rb && mass > 0) {
        const btVector3& inv = rb->getInvInertiaDiagLocal();
        inertia.setValue(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0, inv.z() > 0 ? 1 / inv.z() : 0);
      }
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      auto copy = std::make_unique<btRigidBody>(info);
      copy->setWorldTransform(o->getWorldTransform());
      copy->setFriction(o->getFriction());
      copy->setRestitution(o->getRestitution());
      copy->setCollisionFlags(o->getCollisionFlags());
      copy->setCcdMotionThreshold(o->getCcdMotionThreshold());
      copy->setCcdSweptSphereRadius(o->getCcdSweptSphereRadius());
      auto it = fighterOf.find(o);
      copy->setUserIndex(it == fighterOf.end() ? -1 : it->second);
      if (rb) {
        copy->setDamping(rb->getLinearDamping(), rb->getAngularDamping());
        copy->setAngularFactor(rb->getAngularFactor());
        copy->setSleepingThresholds(rb->getLinearSleepingThreshold(), rb->getAngularSleepingThreshold());
        copy->setLinearVelocity(rb->getLinearVelocity());
        copy->setAngularVelocity(rb->getAngularVelocity());
        copyOf[rb] = copy.get();
      }
      copy->forceActivationState(o->getActivationState());
      const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
      world.addRigidBody(copy.get(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask);
      shapes.emplace_back(shape);
      bodies.push_back(std::move(copy));
    }
    for (int i = 0; i < live.getNumConstraints(); ++i) {
      btTypedConstraint* c = live.getConstraint(i);
      btRigidBody& a = *copyOf[&c->getRigidBodyA()];
      btRigidBody& b = *copyOf[&c->getRigidBodyB()];
      std::unique_ptr<btTypedConstraint> copy;
      if (auto* ct = dynamic_cast<btConeTwistConstraint*>(c)) {
        auto x = std::make_unique<btConeTwistConstraint>(a, b, ct->getAFrame(), ct->getBFrame());
        x->setLimit(ct->getSwingSpan1(), ct->getSwingSpan2(), ct->getTwistSpan());
        copy = std::move(x);
      } else if (auto* h = dynamic_cast<btHingeConstraint*>(c)) {
        auto x = std::make_unique<btHingeConstraint>(a, b, h->getAFrame(), h->getBFrame());
        x->setLimit(h->getLowerLimit(), h->getUpperLimit());
        copy = std::move(x);
      }
      world.addConstraint(copy.get(), true);
      constraints.push_back(std::move(copy));
    }
    // The drive's targets: each limb's pose relative to its fighter's capsule, as it stands now.
    for (SceneObject* root : arena.roots) {
      btRigidBody* capsule = copyOf[root->GetComponent<PhysicsBody>()->Native()];
      const RagdollRig* rig = root->GetComponent<RagdollRig>();
      for (std::size_t b = 0; b < kBoneCount; ++b) {
        btRigidBody* limb = copyOf[rig->Limb(static_cast<Bone>(b))->Native()];
        limbs.push_back({limb, capsule, capsule->getWorldTransform().inverse() * limb->getWorldTransform(),
                         limb->getWorldTransform(), rig->pinWeight * 6.0f});
      }
    }
  }
  ~BareWorld() {
    for (auto& c : constraints) world.removeConstraint(c.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }

  void Step() {
    const btScalar dt = 0.02f;
    for (Limb& l : limbs) {
      btTransform target = l.root->getWorldTransform() * l.rel;
      target.setOrigin(target.getOrigin() + l.root->getLinearVelocity() * dt);
      btVector3 targetV = (target.getOrigin() - l.last.getOrigin()) / dt;
      l.last = target;
      const btScalar w = 2 * glm::pi<float>() * l.frequency, k = w * w, c = 2 * 0.5f * w;
      const btScalar denom = 1 + dt * c + dt * dt * k;
      btVector3 v = (l.body->getLinearVelocity() + dt * k * (target.getOrigin() - l.body->getCenterOfMassPosition()) +
                     dt * c * targetV) /
                        denom -
                    world.getGravity() * dt;
      btQuaternion dq = target.getRotation() * l.body->getOrientation().inverse();
      if (dq.getW() < 0) dq = -dq;
      btScalar angle = 2 * std::acos(std::min(btScalar(1), dq.getW()));
      btScalar s = std::sqrt(std::max(btScalar(0), 1 - dq.getW() * dq.getW()));
      btVector3 axis = s > 1e-6f ? btVector3(dq.getX(), dq.getY(), dq.getZ()) / s : btVector3(0, 0, 0);
      btVector3 av = (l.body->getAngularVelocity() + dt * k * axis * angle) / denom;
      l.body->setLinearVelocity(v);
      l.body->setAngularVelocity(av);
      l.body->activate(true);
    }
    world.stepSimulation(dt, 0);
  }
  std::size_t Bodies() const { return bodies.size(); }

 private:
  struct Filter : btOverlapFilterCallback {
    BareWorld* owner = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
          !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
      auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
      auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
      if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
      return a->getUserIndex() < 0 || a->getUserIndex() != b->getUserIndex();
    }
  };
  struct Limb {
    btRigidBody* body;
    btRigidBody* root;
    btTransform rel;
    btTransform last;
    float frequency;
  };
  static btCollisionShape* Clone(const btCollisionShape& s) {
    if (auto* c = dynamic_cast<const btCapsuleShape*>(&s)) {
      btScalar r = c->getRadius(), h = 2 * c->getHalfHeight();
      switch (c->getUpAxis()) {
        case 0:
          return new btCapsuleShapeX(r, h);
        case 2:
          return new btCapsuleShapeZ(r, h);
        default:
          return new btCapsuleShape(r, h);
      }
    }
    if (auto* b = dynamic_cast<const btBoxShape*>(&s)) return new btBoxShape(b->getHalfExtentsWithMargin());
    if (auto* sp = dynamic_cast<const btSphereShape*>(&s)) return new btSphereShape(sp->getRadius());
    return new btEmptyShape();
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  Filter filter;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints;
  std::vector<Limb> limbs;
};

void BM_OurStep(benchmark::State& state) {
  Arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) arena.Step();
  state.counters["bodies"] = static_cast<double>(arena.engine.CurrentScene()->System<PhysicsWorld>().BodyCount());
}

void BM_BareStep(benchmark::State& state) {
  Arena arena(static_cast<int>(state.range(0)));
  BareWorld bare(arena);
  for (int i = 0; i < 10; ++i) bare.Step();
  for (auto _ : state) bare.Step();
  state.counters["bodies"] = static_cast<double>(bare.Bodies());
}

// Side by side for each N, so the ratio reads off adjacent lines.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {1, 10, 50, 100, 200}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace rb

BENCHMARK(rb::BM_OurStep)->Apply(rb::Sizes);
BENCHMARK(rb::BM_BareStep)->Apply(rb::Sizes);
BENCHMARK_MAIN();
