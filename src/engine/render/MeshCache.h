// MeshCache: the GL buffers of each mesh in use, made on first sight and freed once the mesh is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/Mesh.h"

namespace rb {

struct GpuMesh {
  unsigned int vao = 0, vbo = 0, ebo = 0;
  int indexCount = 0;
  MeshBounds bounds;
};

class MeshCache {
 public:
  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  GpuMesh* Get(const std::shared_ptr<const Mesh>& mesh);
  void Sweep();  // frees the buffers of meshes nobody holds any more
  std::size_t Size() const { return entries.size(); }

 private:
  struct Entry {
    std::weak_ptr<const Mesh> owner;
    GpuMesh gpu;
  };
  static void Free(GpuMesh& gpu);
  std::unordered_map<const Mesh*, Entry> entries;
};

}  // namespace rb
