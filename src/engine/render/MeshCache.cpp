/*
 * Uploads meshes to OpenGL on first request and hands back the same GPU copy afterwards. Entries
 * are keyed by the mesh's address and hold a weak reference, so the cache does not keep a mesh
 * alive. Get checks that reference before reusing an entry, and Sweep drops entries whose mesh has
 * died. Both release GL objects through Free, as does the destructor, so the GL context must be
 * current for all of them.
 */
#include "engine/render/MeshCache.h"

#include "engine/render/Gl.h"

namespace rb {

MeshCache::~MeshCache() {
  for (auto& [key, e] : entries) Free(e.gpu);
}

void MeshCache::Free(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ebo) glDeleteBuffers(1, &g.ebo);
  // Zeroed names make a second Free on the same struct do nothing.
  g = GpuMesh{};
}

GpuMesh* MeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
  auto it = entries.find(mesh.get());
  if (it != entries.end()) {
    // The address may belong to a new mesh after the old one died.
    if (it->second.owner.lock() == mesh) return &it->second.gpu;
    Free(it->second.gpu);
    entries.erase(it);
  }
  Entry e;
  e.owner = mesh;
  GpuMesh& g = e.gpu;
  g.indexCount = static_cast<int>(mesh->Indices().size());
  g.bounds = mesh->Bounds();
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ebo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(Vertex)),
               mesh->Vertices().data(), GL_STATIC_DRAW);
  // The bound vertex array records this binding, so it has to come after glBindVertexArray.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
               mesh->Indices().data(), GL_STATIC_DRAW);
  auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  // Normalised bytes reach the shader as 0 to 1, so 255 becomes 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, colour)));
  // The per-instance attributes (3 to 10) point into the frame's instance buffer at draw time.
  for (GLuint loc = 3; loc <= 10; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  glBindVertexArray(0);
  // Map elements keep their address when others are added, so the pointer holds until this entry
  // is erased, by Sweep or by a Get that finds its mesh replaced.
  return &entries.emplace(mesh.get(), std::move(e)).first->second.gpu;
}

void MeshCache::Sweep() {
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.owner.expired()) {
      Free(it->second.gpu);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rb
