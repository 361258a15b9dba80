// ShaderProgram: a linked GL program from sources written in the GLSL subset that GLSL ES 3.00
// shares with GLSL 3.30; only the header differs between the two.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace rb {

class ShaderBinaryCache;

enum class ShaderDialect { Desktop, Es };  // GLSL 3.30 core, or GLSL ES 3.00 for phones and browsers

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

#ifdef RB_GLES
  static constexpr ShaderDialect kDialect = ShaderDialect::Es;
#else
  static constexpr ShaderDialect kDialect = ShaderDialect::Desktop;
#endif
  // The first lines of every shader: "#version 330 core", or "#version 300 es" with precisions.
  static std::string Header(ShaderDialect dialect);

  // Compiles and links; `defines` go between the header and the sources. On failure `error` holds
  // the stage and the driver's log. With a cache, a binary saved by an earlier run is tried first and a
  // freshly linked program is saved for the next.
  bool Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource, std::string& error,
             std::string_view defines = {}, ShaderDialect dialect = kDialect, ShaderBinaryCache* cache = nullptr);
  void Use() const;
  unsigned int Id() const { return program; }
  int Uniform(const char* name);  // -1 when the linker dropped it

 private:
  unsigned int program = 0;
  std::unordered_map<std::string, int> uniforms;
};

}  // namespace rb
