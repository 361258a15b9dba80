/*
 * Keeps a scene's objects alive and drives their behaviours and systems through creation, the
 * frame phases and destruction. The objects list owns everything; the roots, hook lists, pending
 * lists and look-up caches hold borrowed pointers into it. A behaviour is registered, created,
 * given its first frame in a later frame, and from then on reached by the per-frame hooks.
 * Destruction only flags things and ends their life tokens; EndFrame frees them once no phase is
 * walking the lists. Hierarchy changes mark cached look-ups stale, and the next query rebuilds
 * them.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"

namespace rb {

Scene::Scene(Engine& e, std::string n) : engine(e), name(std::move(n)) {}

Scene::~Scene() {
  unloading = true;
  // Each step finishes for the whole scene before the next begins: every OnDisable comes before
  // the first OnDestroy, and Refs between objects still resolve during both because life tokens
  // are dropped only afterwards.
  for (auto* b : behaviours)
    if (b && b->live) {
      b->live = false;
      b->OnDisable();
    }
  for (auto* b : behaviours)
    if (b && b->created && !b->destroyed) b->OnDestroy();
  for (auto* b : behaviours)
    if (b) {
      b->destroyed = true;
      b->sequences.clear();
      b->life.reset();
    }
  for (auto& o : objects) {
    o->destroyed = true;
    o->life.reset();
  }
  // Objects go before the systems: their components release what they hold in the systems.
  behaviours.clear();
  stepHooks.clear();
  frameHooks.clear();
  afterFrameHooks.clear();
  sequenced.clear();
  pendingFirstFrame.clear();
  roots.clear();
  objects.clear();
  systems.clear();
}

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent) {
  objects.push_back(std::make_unique<SceneObject>(*this, std::move(objectName)));
  SceneObject& o = *objects.back();
  // Outside a build the object counts as constructed at once, so a component attached to it is
  // created immediately if it is active. Inside one the flag stays false until the outermost
  // EndBuild.
  o.constructed = buildDepth == 0;
  if (parent) {
    o.GetTransform().SetParent(&parent->GetTransform(), false);
  } else {
    roots.push_back(&o);
    o.isRoot = true;
    TagChanged(o.Tag());
  }
  return o;
}

SceneObject& Scene::Instantiate(const Template& tpl, const glm::vec3& position, const glm::quat& rotation,
                                SceneObject* parent) {
  // The depth counter lets this nest: an Instantiate inside a scene build closes only its own
  // level, and creation still waits for the outer EndBuild.
  BeginBuild();
  SceneObject& root = CreateObject(tpl.Name(), parent);
  root.GetTransform().SetPositionAndRotation(position, rotation);
  tpl.Build(root);
  EndBuild();
  return root;
}

void Scene::EndBuild() {
  if (buildDepth > 0) --buildDepth;
  if (buildDepth > 0) return;
  // Gathered before any hook runs, because OnCreate may make objects and so grow the list being
  // walked. The pointers stay good even if a hook destroys one of them, as memory is freed only in
  // EndFrame.
  std::vector<SceneObject*> fresh;
  for (auto& o : objects)
    if (!o->constructed && !o->destroyed) fresh.push_back(o.get());
  // The whole batch is flagged before the first OnCreate, so a component that one object's hook
  // adds to another active object of the batch is created on the spot. Inactive objects are
  // flagged too; their behaviours wait for RunCreation on activation.
  for (auto* o : fresh) o->constructed = true;
  for (auto* o : fresh) {
    if (o->destroyed || !o->ActiveInHierarchy()) continue;
    // Index loop: OnCreate may add components to its own object.
    for (std::size_t i = 0; i < o->components.size(); ++i)
      if (!o->components[i]->created) CreateBehaviour(*o->components[i]);
  }
}

// Serials only grow, so appending keeps these lists in creation order. A behaviour joins all three
// hook lists at first; ForEachLive drops it from those whose hook it turns out to lack.
void Scene::Register(Behaviour& b) {
  b.serial = nextSerial++;
  behaviours.push_back(&b);
  stepHooks.push_back(&b);
  frameHooks.push_back(&b);
  afterFrameHooks.push_back(&b);
}

void Scene::AddSequenced(Behaviour& b) {
  b.inSequenced = true;
  auto at = std::upper_bound(sequenced.begin(), sequenced.end(), b.serial,
                             [](std::uint64_t serial, const Behaviour* other) { return serial < other->serial; });
  sequenced.insert(at, &b);
  // Tells a running ResumeSequences that positions may have shifted and its index must be found
  // again.
  ++sequencedChanges;
}

void Scene::TagChanged(std::string_view tag) {
  ++hierarchyVersion;
  for (auto& l : tagLists)
    if (l->tag == tag) l->stale = true;
}

void Scene::ComponentAdded(Behaviour& b) {
  ++hierarchyVersion;
  for (auto& k : kept)
    if (!k->stale && k->Holds(b)) k->stale = true;
}

void Scene::MarkStale(SceneObject& o) {
  if (!tagLists.empty()) TagChanged(o.Tag());
  if (!kept.empty())
    for (auto& c : o.components) ComponentAdded(*c);
}

void Scene::SubtreeChanged(SceneObject& top) {
  // Moved before the early return, so the version counts the change even when no list is kept.
  ++hierarchyVersion;
  if (tagLists.empty() && kept.empty()) return;
  // Taken from the kept list while in use (nested calls get a fresh one), given back at the end.
  std::vector<SceneObject*> tree = std::move(staleScratch);
  tree.clear();
  // Inactive objects are included because a subtree that was just switched off must also drop out
  // of the lists that still name it.
  CollectObjects(&top, true, tree);
  for (auto* o : tree) MarkStale(*o);
  tree.clear();
  staleScratch = std::move(tree);
}

void Scene::CreateBehaviour(Behaviour& b) {
  if (b.created || b.destroyed) return;
  // Set before OnCreate runs, so a nested call that reaches the same behaviour returns at the
  // check above instead of creating it twice.
  b.created = true;
  b.createdFrame = engine.GetTime().FrameCount();
  pendingFirstFrame.push_back(&b);
  b.OnCreate();
  b.UpdateLive();
}

// The tree is collected before any hook runs, since OnCreate may change the hierarchy. Inactive
// branches are left uncreated, and objects still under construction are left to EndBuild.
void Scene::RunCreation(SceneObject& root) {
  std::vector<SceneObject*> tree;
  CollectObjects(&root, false, tree);
  for (auto* o : tree)
    for (std::size_t i = 0; i < o->components.size(); ++i)
      if (!o->components[i]->created && o->constructed) CreateBehaviour(*o->components[i]);
}

void Scene::Destroy(SceneObject& object, double delay) {
  // The weak Ref makes repeated requests harmless: once one has destroyed the object, the others
  // read null and are skipped. A negative delay counts as zero; a delay of 0.5 asked for at game
  // time 10 falls due at 10.5.
  pendingDestroys.push_back({Ref<SceneObject>(&object), engine.GetTime().GameTime() + std::max(0.0, delay)});
}

void Scene::CollectObjects(SceneObject* o, bool includeInactive, std::vector<SceneObject*>& out) const {
  // Stopping here prunes the whole branch, so a child that is itself active but sits below an
  // inactive parent is not collected either.
  if (o->destroyed || (!includeInactive && !o->activeSelf)) return;
  out.push_back(o);
  for (auto* c : o->GetTransform().Children()) CollectObjects(&c->Object(), includeInactive, out);
}

std::vector<SceneObject*> Scene::AllObjects(bool includeInactive) const {
  std::vector<SceneObject*> out;
  out.reserve(objects.size());
  for (auto* r : roots) CollectObjects(r, includeInactive, out);
  return out;
}

SceneObject* Scene::Find(std::string_view objectName) const {
  for (auto* o : AllObjects(false))
    if (o->Name() == objectName) return o;
  return nullptr;
}

SceneObject* Scene::FindAny(std::string_view objectName) const {
  for (auto* o : AllObjects(true))
    if (o->Name() == objectName) return o;
  return nullptr;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  const auto& tagged = ActiveWithTag(tag);
  return tagged.empty() ? nullptr : tagged.front();
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const { return ActiveWithTag(tag); }

void Scene::CollectTagged(SceneObject* o, std::string_view tag, std::vector<SceneObject*>& out) const {
  if (o->destroyed || !o->activeSelf) return;
  if (o->Tag() == tag) out.push_back(o);
  for (auto* c : o->GetTransform().Children()) CollectTagged(&c->Object(), tag, out);
}

const std::vector<SceneObject*>& Scene::ActiveWithTag(std::string_view tag) const {
  TagList* list = nullptr;
  for (auto& l : tagLists)
    if (l->tag == tag) list = l.get();
  if (!list) {
    // Each list sits behind its own pointer, so growing tagLists does not move a list whose
    // reference a caller already holds. A new list starts stale and is filled just below.
    tagLists.push_back(std::make_unique<TagList>());
    list = tagLists.back().get();
    list->tag = std::string(tag);
  }
  if (list->stale) {
    list->objects.clear();
    for (auto* r : roots) CollectTagged(r, tag, list->objects);
    list->stale = false;
  }
  return list->objects;
}

template <typename F>
void Scene::ForEachLive(std::vector<Behaviour*>& list, std::uint8_t hook, F&& f) {
  // Behaviours added during the pass have not started, so the size at the start bounds the loop.
  std::size_t count = list.size();
  bool missing = false;
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = list[i];
    // Destroyed behaviours stay in the list until EndFrame and must be passed over here. The test
    // is made just before each call, so one hook can disable or destroy a behaviour that comes
    // later in the same pass.
    if (b->started && !b->destroyed && b->enabled && b->object->ActiveInHierarchy()) {
      f(*b);
      missing = missing || (b->missingHooks & hook) != 0;
    }
  }
  // Removal waits until the pass is over, because erasing earlier would shift the indices and skip
  // behaviours.
  if (missing) std::erase_if(list, [hook](const Behaviour* b) { return (b->missingHooks & hook) != 0; });
}

void Scene::AddSystem(std::type_index type, int order, std::unique_ptr<SceneSystem> system) {
  auto at =
      std::upper_bound(systems.begin(), systems.end(), order, [](int o, const SystemEntry& e) { return o < e.order; });
  systems.insert(at, SystemEntry{type, order, std::move(system)});
}

template <typename F>
void Scene::ForEachSystem(F&& f) {
  for (std::size_t i = 0; i < systems.size(); ++i) {
    SceneSystem* running = systems[i].system.get();
    f(*running);
    // A system created by that hook may have been inserted before this one: find our place again so
    // that none runs twice in the phase.
    if (i >= systems.size() || systems[i].system.get() != running)
      for (std::size_t j = 0; j < systems.size(); ++j)
        if (systems[j].system.get() == running) i = j;
  }
}

void Scene::BeginFrame() {
  ForEachSystem([](SceneSystem& s) { s.BeginFrame(); });
}

void Scene::RunFirstFrames() {
  auto frame = engine.GetTime().FrameCount();
  for (std::size_t i = 0; i < pendingFirstFrame.size(); ++i) {
    Behaviour* b = pendingFirstFrame[i];
    // A behaviour created in frame 7 gets its first frame in frame 8 at the earliest, so those
    // added during this pass are seen but skipped. Inactive ones stay in the list until they are
    // active.
    if (b->destroyed || b->started || b->createdFrame >= frame || !b->IsActiveAndEnabled()) continue;
    b->started = true;
    b->OnFirstFrame();
  }
  std::erase_if(pendingFirstFrame, [](Behaviour* b) { return b->started || b->destroyed; });
}

void Scene::RunPhysicsStep(double dt) {
  // Behaviours go first, so whatever they change in this hook is in place when the systems step.
  ForEachLive(stepHooks, Behaviour::kNoPhysicsStep, [](Behaviour& b) { b.OnPhysicsStep(); });
  ForEachSystem([dt](SceneSystem& s) { s.PhysicsStep(dt); });
}

void Scene::RunFrame() {
  ForEachLive(frameHooks, Behaviour::kNoFrame, [](Behaviour& b) { b.OnFrame(); });
}

void Scene::ResumeSequences() {
  // In creation order; behaviours made during the pass wait for the next. A sequence may start
  // another behaviour's: one later in the order still runs in this pass, one earlier waits, so after
  // any change the walk carries on after the behaviour that ran.
  const std::uint64_t end = nextSerial;
  std::size_t i = 0;
  while (i < sequenced.size() && sequenced[i]->serial < end) {
    Behaviour* b = sequenced[i];
    std::uint64_t changes = sequencedChanges;
    if (!b->destroyed) b->ResumeDueSequences();
    if (changes == sequencedChanges) {
      ++i;
      continue;
    }
    // With serials 2 and 5 listed and 5 running, starting a sequence on 3 gives 2, 3, 5. The
    // search returns index 3, so 5 does not run again and 3 waits for the next pass.
    i = static_cast<std::size_t>(
        std::upper_bound(sequenced.begin(), sequenced.end(), b->serial,
                         [](std::uint64_t serial, const Behaviour* other) { return serial < other->serial; }) -
        sequenced.begin());
  }
  std::erase_if(sequenced, [](Behaviour* b) {
    if (!b->destroyed && !b->sequences.empty()) return false;
    // Cleared together with the removal, so the flag keeps matching membership of the list.
    b->inSequenced = false;
    return true;
  });
}

void Scene::RunAnimation(double dt) {
  ForEachSystem([dt](SceneSystem& s) { s.AnimationUpdate(dt); });
}

void Scene::RunAfterFrame() {
  ForEachLive(afterFrameHooks, Behaviour::kNoAfterFrame, [](Behaviour& b) { b.OnAfterFrame(); });
  ForEachSystem([](SceneSystem& s) { s.AfterFrame(); });
}

void Scene::DestroyTree(SceneObject& object) {
  // Taken from the kept list while in use (a nested destroy gets a fresh one), given back at the end.
  std::vector<SceneObject*> tree = std::move(treeScratch);
  tree.clear();
  CollectObjects(&object, true, tree);
  // All OnDisable calls come first, then all OnDestroy calls, and only then do the life tokens
  // end, so hooks can still reach the rest of the tree through Refs. The flags are set before each
  // hook, which keeps a nested destroy from calling it twice. Behaviours that were never created
  // get no OnDestroy.
  for (auto* o : tree)
    for (auto& c : o->components)
      if (c->live) {
        c->live = false;
        c->OnDisable();
      }
  for (auto* o : tree)
    for (auto& c : o->components)
      if (c->created && !c->destroyed) {
        c->destroyed = true;
        c->OnDestroy();
      }
  for (auto* o : tree) {
    for (auto& c : o->components) {
      c->destroyed = true;
      c->sequences.clear();
      c->life.reset();
    }
    MarkStale(*o);
    o->destroyed = true;
    o->life.reset();
  }
  // MarkStale moves the version only when some list is kept, so it is moved here for every
  // destroy.
  ++hierarchyVersion;
  needsCompact = true;
  tree.clear();
  treeScratch = std::move(tree);
}

void Scene::DestroyNow(SceneObject& object) {
  if (object.destroyed) return;
  DestroyTree(object);
  // The tree must already be flagged destroyed here: ParentChanged turns a detached object into a
  // root unless it is destroyed.
  object.GetTransform().SetParent(nullptr, false);
  if (object.isRoot) {
    std::erase(roots, &object);
    object.isRoot = false;
  }
}

void Scene::EndFrame() {
  double now = engine.GetTime().GameTime();
  // OnDestroy may queue further destroys; those that are due go in the same pass.
  for (int guard = 0; guard < 64 && !pendingDestroys.empty(); ++guard) {
    // Most frames have destroys waiting (the blood of every blow) but none due: no lists for those.
    if (std::none_of(pendingDestroys.begin(), pendingDestroys.end(),
                     [now](const PendingDestroy& p) { return p.due <= now + 1e-9; }))
      break;
    // The split lists are kept between frames (their memory reused).
    std::vector<PendingDestroy>& due = destroyDue;
    std::vector<PendingDestroy>& later = destroyLater;
    due.clear();
    later.clear();
    for (auto& p : pendingDestroys) (p.due <= now + 1e-9 ? due : later).push_back(p);
    // Swapped before anything is destroyed, so requests queued by OnDestroy land in
    // pendingDestroys and not in the list being walked.
    pendingDestroys.swap(later);
    later.clear();
    if (due.empty()) break;
    for (auto& p : due)
      if (auto* o = p.object.Get()) DestroyNow(*o);
    due.clear();
  }
  if (needsCompact) {
    needsCompact = false;
    // The borrowed lists are purged before the objects, since this test reads behaviours that the
    // objects own; freeing the objects first would leave it reading dead memory.
    auto gone = [](const Behaviour* b) { return b->destroyed; };
    std::erase_if(behaviours, gone);
    std::erase_if(stepHooks, gone);
    std::erase_if(frameHooks, gone);
    std::erase_if(afterFrameHooks, gone);
    std::erase_if(sequenced, gone);
    std::erase_if(pendingFirstFrame, [](Behaviour* b) { return b->destroyed; });
    std::erase_if(objects, [](const std::unique_ptr<SceneObject>& o) { return o->destroyed; });
  }
  ForEachSystem([](SceneSystem& s) { s.EndFrame(); });
}

std::size_t Scene::BehaviourCount() const { return behaviours.size(); }

void Scene::Snapshot(nlohmann::json& out) const {
  out = nlohmann::json::array();
  for (auto* o : AllObjects(true)) {
    nlohmann::json j;
    j["path"] = o->Path();
    j["active"] = o->ActiveInHierarchy();
    glm::vec3 p = o->GetTransform().Position();
    j["position"] = {p.x, p.y, p.z};
    if (o->Tag() != "Untagged") j["tag"] = o->Tag();
    nlohmann::json comps = nlohmann::json::object();
    for (auto& c : o->components) {
      nlohmann::json d = nlohmann::json::object();
      c->Describe(d);
      std::string key = c->TypeName();
      // Repeated component types get numbered keys: Foo, Foo#2, Foo#3.
      for (int n = 2; comps.contains(key); ++n) key = std::string(c->TypeName()) + "#" + std::to_string(n);
      comps[key] = std::move(d);
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    out.push_back(std::move(j));
  }
}

}  // namespace rb
