#pragma once
// A tiny assembler for interpreter tests: instructions as bytes, blocks with their lengths
// computed, and a chunk built from functions and decoded by the real decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fileio/rdt_scd.hpp"
#include "script/script.hpp"
#include "support/bytes.hpp"

namespace dh::script::testbuild {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes U16(Bytes head, uint16_t v) {
  head.push_back(uint8_t(v));
  head.push_back(uint8_t(v >> 8));
  return head;
}

inline Bytes EvtEnd() { return {0x01}; }
inline Bytes EvtExec(uint8_t thread, uint8_t function) { return {0x04, thread, 0x00, function}; }
inline Bytes IfStart(uint16_t len) { return U16({0x06, 0x00}, len); }
inline Bytes ElseStart(uint16_t len) { return U16({0x07, 0x00}, len); }
inline Bytes EndIf() { return {0x08}; }
inline Bytes Sleep(uint16_t count) { return U16({0x09, 0x0A}, count); }
inline Bytes ForStart(uint16_t len, uint16_t count) { return U16(U16({0x0D, 0x00}, len), count); }
inline Bytes ForEnd() { return {0x0E, 0x00}; }
inline Bytes Switch(uint8_t var, uint16_t len) { return U16({0x13, var}, len); }
inline Bytes Case(uint16_t len, uint16_t value) { return U16(U16({0x14, 0x00}, len), value); }
inline Bytes Default() { return {0x15, 0x00}; }
inline Bytes EndSwitch() { return {0x16, 0x00}; }
inline Bytes Gosub(uint8_t function) { return {0x18, function}; }
inline Bytes Break() { return {0x1A, 0x00}; }
inline Bytes CheckBit(uint8_t arr, uint8_t bit, uint8_t value) { return {0x21, arr, bit, value}; }
inline Bytes SetBit(uint8_t arr, uint8_t bit, uint8_t op) { return {0x22, arr, bit, op}; }
inline Bytes Compare(uint8_t var, uint8_t op, int16_t value) { return U16({0x23, 0x00, var, op}, uint16_t(value)); }
inline Bytes Save(uint8_t var, int16_t value) { return U16({0x24, var}, uint16_t(value)); }
inline Bytes Copy(uint8_t dst, uint8_t src) { return {0x25, dst, src}; }
inline Bytes Calc(uint8_t op, uint8_t var, uint8_t value) { return {0x26, 0x00, op, var, value, 0x00}; }
inline Bytes Add(uint8_t var, uint8_t value) { return Calc(0, var, value); }
inline Bytes NoOps(size_t n) { return Bytes(n, 0x00); }

// if (cond) { then } [else { otherwise }]: the failed condition jumps past the true part (and
// its ElseStart), or past the EndIf when there is no else part.
inline Bytes If(const Bytes& cond, const Bytes& then) {
  return Cat({IfStart(uint16_t(cond.size() + then.size() + 1)), cond, then, EndIf()});
}
inline Bytes IfElse(const Bytes& cond, const Bytes& then, const Bytes& otherwise) {
  return Cat({IfStart(uint16_t(cond.size() + then.size() + 4)), cond, then, ElseStart(uint16_t(4 + otherwise.size())),
              otherwise});
}
inline Bytes For(uint16_t count, const Bytes& body) {
  return Cat({ForStart(uint16_t(body.size() + 2), count), body, ForEnd()});
}
// Case bodies follow their Case; the switch's end (its Break target) is after EndSwitch.
struct Arm {
  bool isDefault;
  uint16_t value;
  Bytes body;
};
inline Bytes SwitchOn(uint8_t var, const std::vector<Arm>& arms) {
  Bytes inner;
  for (const Arm& a : arms) {
    inner = Cat({inner, a.isDefault ? Default() : Case(uint16_t(a.body.size()), a.value), a.body});
  }
  inner = Cat({inner, EndSwitch()});
  return Cat({Switch(var, uint16_t(inner.size())), inner});
}

// The decoded chunk made of these functions, in order.
inline fileio::ScriptFunction Build(const std::vector<Bytes>& functions) {
  Bytes table, body;
  const size_t tableSize = functions.size() * 2;
  for (const Bytes& f : functions) {
    test::PutLE(table, tableSize + body.size(), 2);
    body.insert(body.end(), f.begin(), f.end());
  }
  Bytes all = Cat({table, body});
  auto r = fileio::LoadRDT_SCDStream(test::WindowOf(all), int64_t(all.size()));
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? std::move(r->ScriptData) : fileio::ScriptFunction{};
}

// An interpreter with one chunk loaded; Tick runs one scheduling pass.
struct Rig {
  std::unique_ptr<ScriptDef> def = NewScriptDef();
  fileio::ScriptFunction script;
  game::GameDef* game = nullptr;
  RenderHooks* render = nullptr;

  explicit Rig(const std::vector<Bytes>& functions) : script(Build(functions)) {}
  void Start(int64_t thread, int64_t function) {
    def->InitScript(script.Instructions, script.StartProgramCounter, thread, function);
  }
  void Tick() { def->RunScript(script, game, render, 10.0); }
  ScriptThread& T(int i) { return def->ScriptThreads[size_t(i)]; }
  int64_t Var(int64_t id) const { return def->GetScriptVariable(id); }
  int64_t Bit(int64_t a, int64_t b) const {
    const auto& arrays = def->Values().BitArrays;
    auto it = arrays.find(a);
    if (it == arrays.end()) return -1;
    auto jt = it->second.find(b);
    return jt == it->second.end() ? -1 : jt->second;
  }
};

// Standard output printed by fn; a fatal end inside fn still ends the capture.
inline std::string CaptureOut(const std::function<void()>& fn) {
  testing::internal::CaptureStdout();
  try {
    fn();
  } catch (...) {
    std::fflush(stdout);
    (void)testing::internal::GetCapturedStdout();
    throw;
  }
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
// The text without the trace's lines (present only when the script trace is built in), so
// that tests of other output hold in both builds.
inline std::string StripTrace(const std::string& text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(pos, end - pos);
    const bool trace = line.rfind("[ScriptThread ", 0) == 0 || line.rfind("(Gosub) ", 0) == 0 ||
                       line.rfind("(EvtExec) ", 0) == 0 || line.rfind("Initialize script thread ", 0) == 0;
    if (!trace) out += line;
    pos = end;
  }
  return out;
}

inline std::string CaptureErr(const std::function<void()>& fn) {
  testing::internal::CaptureStderr();
  fn();
  std::fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

}  // namespace dh::script::testbuild
