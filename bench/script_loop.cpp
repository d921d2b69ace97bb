// The script interpreter's speed on a tight counted loop, measured beside Lua 5.4 running the
// same loop. The script is two nested ForStart/ForEnd loops of 1000 passes around a Calc that
// adds 1 to a variable: 2,002,002 executed instructions in one thread tick. Lua runs two nested
// numeric for loops of 1000 around an addition, to a table field (the script's variables live in
// a store too) and to a local.
//
// Counters: ns_per_instruction (the interpreter), ns_per_iteration for both, and, on the Lua
// benchmarks, the ratio script / Lua of the time per inner iteration (Calc + ForEnd against one
// Lua loop step with its addition). Times are the thread's CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <vector>

#include "fileio/rdt_scd.hpp"
#include "script/script.hpp"

#ifdef DH_HAVE_LUA
extern "C" {
#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>
}
#endif

namespace {

// Thread CPU time: the machine is shared, and wall time would measure the other processes too.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

using Bytes = std::vector<uint8_t>;

constexpr int kOuter = 1000;
constexpr int kInner = 1000;
constexpr double kIterations = double(kOuter) * kInner;
constexpr double kInstructions = 1 + kOuter * (1 + 2.0 * kInner + 1) + 1;

void put16(Bytes& b, int v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

dh::fileio::ScriptFunction loopScript() {
  Bytes inner{0x26, 0x00, 0x00, 0x05, 0x01, 0x00, 0x0E, 0x00};  // Calc var5 += 1; ForEnd
  Bytes innerFor{0x0D, 0x00};
  put16(innerFor, int(inner.size()));
  put16(innerFor, kInner);
  innerFor.insert(innerFor.end(), inner.begin(), inner.end());
  Bytes body = innerFor;
  body.push_back(0x0E);
  body.push_back(0x00);
  Bytes fn{0x0D, 0x00};
  put16(fn, int(innerFor.size()));
  put16(fn, kOuter);
  fn.insert(fn.end(), innerFor.begin(), innerFor.end());
  fn.push_back(0x0E);
  fn.push_back(0x00);
  fn.push_back(0x01);  // EvtEnd
  Bytes chunk{0x02, 0x00};
  chunk.insert(chunk.end(), fn.begin(), fn.end());
  auto r = dh::fileio::LoadRDT_SCDStream(dh::fileio::Window::FromBytes(chunk), int64_t(chunk.size()));
  if (!r.ok()) std::abort();
  return std::move(r->ScriptData);
}

// Time per inner iteration of the last script run, for the ratio.
double g_scriptNsPerIteration = 0;

void BM_ScriptForLoop(benchmark::State& state) {
  const dh::fileio::ScriptFunction script = loopScript();
  auto def = dh::script::NewScriptDef();
  // The loop runs two million instructions in one pass, past the budget that stops runaway room
  // scripts.
  def->SetInstructionBudget(int64_t(kInstructions));
  double seconds = 0;
  for (auto _ : state) {
    def->Reset();
    def->SetScriptVariable(5, 0);
    def->InitScript(script.Instructions, script.StartProgramCounter, 0, 0);
    const double t0 = cpuSeconds();
    def->RunScript(script, nullptr, nullptr, 10.0);
    seconds += cpuSeconds() - t0;
    if (def->GetScriptVariable(5) != int64_t(kIterations)) state.SkipWithError("wrong loop count");
  }
  const double runs = double(state.iterations());
  state.counters["ns_per_instruction"] = seconds * 1e9 / (runs * kInstructions);
  g_scriptNsPerIteration = seconds * 1e9 / (runs * kIterations);
  state.counters["ns_per_iteration"] = g_scriptNsPerIteration;
  state.counters["instructions"] = kInstructions;
}
BENCHMARK(BM_ScriptForLoop)->Unit(benchmark::kMillisecond);

#ifdef DH_HAVE_LUA
// The loop adding to a table field (state.range(0) == 0) or to a local, which Lua keeps in a
// register (1): the second is the harder reference, since script variables always live in a store.
void BM_LuaForLoop(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const char* src = state.range(0) == 0 ? "local v = {0, 0, 0, 0, 0}\n"
                                          "return function()\n"
                                          "  v[5] = 0\n"
                                          "  for i = 1, 1000 do\n"
                                          "    for j = 1, 1000 do v[5] = v[5] + 1 end\n"
                                          "  end\n"
                                          "  return v[5]\n"
                                          "end\n"
                                        : "return function()\n"
                                          "  local x = 0\n"
                                          "  for i = 1, 1000 do\n"
                                          "    for j = 1, 1000 do x = x + 1 end\n"
                                          "  end\n"
                                          "  return x\n"
                                          "end\n";
  if (luaL_dostring(L, src) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  double seconds = 0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    const double t0 = cpuSeconds();
    lua_call(L, 0, 1);
    seconds += cpuSeconds() - t0;
    if (lua_tointeger(L, -1) != int64_t(kIterations)) state.SkipWithError("wrong loop count");
    lua_pop(L, 1);
  }
  const double luaNs = seconds * 1e9 / (double(state.iterations()) * kIterations);
  state.counters["ns_per_iteration"] = luaNs;
  if (g_scriptNsPerIteration > 0) state.counters["script_over_lua"] = g_scriptNsPerIteration / luaNs;
  lua_close(L);
}
BENCHMARK(BM_LuaForLoop)->ArgName("local")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
