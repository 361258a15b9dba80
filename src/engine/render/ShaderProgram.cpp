/*
 * Turns a pair of GLSL sources into a linked program, first by way of the binary cache if there is
 * one, else by compiling both stages and linking. The new program is built in an object of its own
 * and replaces the held one only on success, so a failed Build leaves the old program and its
 * uniform locations in use. All of it, the destructor included, needs the GL context current.
 */
#include "engine/render/ShaderProgram.h"

#include "engine/render/Gl.h"

#include <vector>

#include "engine/render/ShaderBinaryCache.h"

namespace rb {

namespace {
// Returns 0 and fills `log` on failure; otherwise the caller owns the shader.
unsigned int Compile(GLenum stage, const std::string& source, std::string& log) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an empty log still reads as an empty C string.
    std::vector<char> buf(static_cast<std::size_t>(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, buf.data());
    log = buf.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
  if (program) glDeleteProgram(program);
}

std::string ShaderProgram::Header(ShaderDialect dialect) {
  if (dialect == ShaderDialect::Es)
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
  return "#version 330 core\n";
}

bool ShaderProgram::Build(std::string_view name, std::string_view vs, std::string_view fs, std::string& error,
                          std::string_view defines, ShaderDialect dialect, ShaderBinaryCache* cache) {
  std::string log;
  std::string head = Header(dialect) + std::string(defines);
  std::uint64_t key = 0;
  if (cache) {
    std::string all = head;
    // The zero byte marks where one source ends: without it "ab" + "c" and "a" + "bc" would share
    // a key.
    all.append(vs).append(1, '\0').append(fs);
    key = ShaderBinaryCache::Key(all);
    GLuint cached = glCreateProgram();
    if (cache->Load(cached, key)) {
      if (program) glDeleteProgram(program);
      program = cached;
      uniforms.clear();
      return true;
    }
    glDeleteProgram(cached);
  }
  GLuint v = Compile(GL_VERTEX_SHADER, head + std::string(vs), log);
  if (!v) {
    error = std::string(name) + " vertex shader: " + log;
    return false;
  }
  GLuint f = Compile(GL_FRAGMENT_SHADER, head + std::string(fs), log);
  if (!f) {
    glDeleteShader(v);
    error = std::string(name) + " fragment shader: " + log;
    return false;
  }
  GLuint p = glCreateProgram();
#ifndef RB_GLES
  // The hint takes effect at the next link, so it must come before glLinkProgram.
  if (cache) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked here; GL frees them along with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> buf(static_cast<std::size_t>(std::max(len, 1)));
    glGetProgramInfoLog(p, len, nullptr, buf.data());
    error = std::string(name) + " program: " + buf.data();
    glDeleteProgram(p);
    return false;
  }
  if (cache) cache->Store(p, key);
  if (program) glDeleteProgram(program);
  program = p;
  // Locations belong to one linked program and may differ in the next.
  uniforms.clear();
  return true;
}

void ShaderProgram::Use() const { glUseProgram(program); }

int ShaderProgram::Uniform(const char* name) {
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  int loc = glGetUniformLocation(program, name);
  // A -1 is remembered too, so a missing name asks the driver only once.
  uniforms.emplace(name, loc);
  return loc;
}

}  // namespace rb
