/*
 * Serves spawns from per-template lists of entries. Spawn restarts a resting entry when the pool
 * has one and instantiates otherwise; EndFrame takes entries whose game time has passed and parks
 * or destroys them. The two meet in each entry's busy flag and due time, so an effect becomes
 * reusable only once EndFrame has run after its due time.
 */
#include "platform/BloodPool.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "platform/BloodDecals.h"

namespace rb {

BloodPool::BloodPool(Scene& s) : scene(s) {}

// Finds the pool by a linear search or appends one. The reference points into `pools`, so adding
// another template later may invalidate it; don't keep it beyond the call.
BloodPool::Pool& BloodPool::PoolFor(const TemplateRef& tpl) {
  for (Pool& p : pools)
    if (p.tpl == tpl) return p;
  pools.push_back(Pool{tpl, true, {}});
  pools.back().entries.reserve(kFirstBatch);
  return pools.back();
}

const BloodPool::Pool* BloodPool::Find(const Template& tpl) const {
  for (const Pool& p : pools)
    if (p.tpl.get() == &tpl) return &p;
  return nullptr;
}

SceneObject& BloodPool::Spawn(const TemplateRef& tpl, const glm::vec3& position, const glm::quat& rotation,
                              double lifetime) {
  const double due = scene.GetEngine().GetTime().GameTime() + std::max(0.0, lifetime);
  Pool& pool = PoolFor(tpl);
  if (pool.pooled)
    for (Entry& e : pool.entries) {
      // Entries whose object was destroyed elsewhere stay listed until EndFrame erases them, so
      // they must be skipped here.
      if (e.busy || !e.object || !e.blood) continue;
      e.object->GetTransform().SetPositionAndRotation(position, rotation);
      e.blood->Restart();
      e.busy = true;
      e.due = due;
      return *e.object;
    }
  SceneObject& made = scene.Instantiate(*tpl, position, rotation);
  BloodDecals* blood = made.GetComponent<BloodDecals>();
  // The mark stays on the pool, so later spawns of this template skip the search and go straight
  // to the delayed destroy.
  if (!blood) pool.pooled = false;
  if (!pool.pooled) {
    scene.Destroy(made, lifetime);
    return made;
  }
  // Read before the push below. The loop then adds seven parked spares to the instance just made,
  // eight in all; it happens again if the pool has been emptied since.
  const bool first = pool.entries.empty();
  pool.entries.push_back(Entry{Ref<SceneObject>(&made), Ref<BloodDecals>(blood), due, true});
  if (first)
    for (std::size_t i = 1; i < kFirstBatch; ++i) {
      SceneObject& spare = scene.Instantiate(*tpl, position, rotation);
      auto* spareBlood = spare.GetComponent<BloodDecals>();
      spareBlood->Park();
      pool.entries.push_back(Entry{Ref<SceneObject>(&spare), Ref<BloodDecals>(spareBlood), 0.0, false});
    }
  return made;
}

void BloodPool::EndFrame() {
  const double now = scene.GetEngine().GetTime().GameTime();
  for (Pool& pool : pools) {
    // Gone some other way (destroyed with its scene's objects, or by hand): forget it.
    std::erase_if(pool.entries, [](const Entry& e) { return !e.object || !e.blood; });
    std::size_t resting = 0;
    for (const Entry& e : pool.entries) resting += e.busy ? 0 : 1;
    for (Entry& e : pool.entries) {
      // The small tolerance keeps rounding in the due sum from holding an entry for another frame.
      if (!e.busy || e.due > now + 1e-9) continue;
      e.busy = false;
      e.blood->Park();
      // With a keep of 48 and 47 at rest, the first entry due is parked and the second destroyed.
      // Entries already resting are not trimmed when the limit is lowered.
      if (resting < keep) {
        ++resting;
      } else {
        scene.Destroy(*e.object);  // more than a brawl's worth at rest: let it go
        // The cleared reference lets the next EndFrame erase the entry; until then Held counts it
        // but Resting does not.
        e.object = Ref<SceneObject>();
      }
    }
  }
}

std::size_t BloodPool::Held(const Template& tpl) const {
  const Pool* p = Find(tpl);
  return p ? p->entries.size() : 0;
}

std::size_t BloodPool::Resting(const Template& tpl) const {
  const Pool* p = Find(tpl);
  if (!p) return 0;
  return static_cast<std::size_t>(
      std::count_if(p->entries.begin(), p->entries.end(), [](const Entry& e) { return !e.busy && e.object; }));
}

}  // namespace rb
