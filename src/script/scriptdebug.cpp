// The script trace: one line per executed instruction, and lines for thread starts, calls and
// function ends. The text is built here whether or not the trace is compiled in (so it is tested
// either way); only the printing depends on the build switch.
#include <string>

#include <fmt/format.h>

#include "script/script.hpp"

namespace dh::script {

using namespace fileio;

namespace {

// Builds "Name=value, Name=value" in record order.
class FieldText {
 public:
  template <class T>
  FieldText& Add(const char* name, T value) {
    sep();
    fmt::format_to(std::back_inserter(text_), "{}={}", name, static_cast<int64_t>(value));
    return *this;
  }
  // Arrays print in brackets; Data separates its values with a bare comma.
  template <class T, size_t N>
  FieldText& Add(const char* name, const std::array<T, N>& values, const char* between = ", ") {
    sep();
    text_ += name;
    text_ += "=[";
    for (size_t i = 0; i < N; ++i) {
      if (i) text_ += between;
      text_ += std::to_string(static_cast<int64_t>(values[i]));
    }
    text_ += "]";
    return *this;
  }
  std::string Take() { return std::move(text_); }

 private:
  void sep() {
    if (!text_.empty()) text_ += ", ";
  }
  std::string text_;
};

template <class R>
R dec(std::span<const uint8_t> instr) {
  return DecodeScriptInstruction<R>(instr);
}

// Operands of the instructions that are traced field by field; false for the others.
bool namedFields(std::span<const uint8_t> instr, std::string& out) {
  FieldText f;
  switch (instr[0]) {
    case OP_GOSUB: {
      auto r = dec<ScriptInstrGoSub>(instr);
      f.Add("Event", r.Event);
      break;
    }
    case OP_CHECK_BIT: {
      auto r = dec<ScriptInstrCheckBitTest>(instr);
      f.Add("BitArray", r.BitArray).Add("BitNumber", r.BitNumber).Add("Value", r.Value);
      break;
    }
    case OP_SET_BIT: {
      auto r = dec<ScriptInstrSetBit>(instr);
      f.Add("BitArray", r.BitArray).Add("BitNumber", r.BitNumber).Add("Operation", r.Operation);
      break;
    }
    case OP_CUT_CHG: {
      auto r = dec<ScriptInstrCutChg>(instr);
      f.Add("CameraId", r.CameraId);
      break;
    }
    case OP_AOT_SET: {
      auto r = dec<ScriptInstrAotSet>(instr);
      f.Add("Aot", r.Aot).Add("Id", r.Id).Add("Type", r.Type).Add("Floor", r.Floor).Add("Super", r.Super);
      f.Add("X", r.X).Add("Z", r.Z).Add("Width", r.Width).Add("Depth", r.Depth).Add("Data", r.Data, ",");
      break;
    }
    case OP_OBJ_MODEL_SET: {
      auto r = dec<ScriptInstrObjModelSet>(instr);
      f.Add("ObjectIndex", r.ObjectIndex).Add("ObjectId", r.ObjectId).Add("Counter", r.Counter);
      f.Add("Wait", r.Wait).Add("Num", r.Num).Add("Floor", r.Floor).Add("Flag0", r.Flag0).Add("Type", r.Type);
      f.Add("Flag1", r.Flag1).Add("Attribute", r.Attribute).Add("Position", r.Position);
      f.Add("Direction", r.Direction).Add("Offset", r.Offset).Add("Dimensions", r.Dimensions);
      break;
    }
    case OP_POS_SET: {
      auto r = dec<ScriptInstrPosSet>(instr);
      f.Add("Dummy", r.Dummy).Add("X", r.X).Add("Y", r.Y).Add("Z", r.Z);
      break;
    }
    case OP_SCE_ESPR_ON: {
      auto r = dec<ScriptInstrSceEsprOn>(instr);
      f.Add("Dummy", r.Dummy).Add("Id", r.Id).Add("Type", r.Type).Add("Work", r.Work).Add("Unknown1", r.Unknown1);
      f.Add("X", r.X).Add("Y", r.Y).Add("Z", r.Z).Add("DirY", r.DirY);
      break;
    }
    case OP_DOOR_AOT_SET: {
      auto r = dec<ScriptInstrDoorAotSet>(instr);
      f.Add("Aot", r.Aot).Add("Id", r.Id).Add("Type", r.Type).Add("Floor", r.Floor).Add("Super", r.Super);
      f.Add("X", r.X).Add("Z", r.Z).Add("Width", r.Width).Add("Depth", r.Depth);
      f.Add("NextX", r.NextX).Add("NextY", r.NextY).Add("NextZ", r.NextZ).Add("NextDir", r.NextDir);
      f.Add("Stage", r.Stage).Add("Room", r.Room).Add("Camera", r.Camera).Add("NextFloor", r.NextFloor);
      f.Add("TextureType", r.TextureType).Add("DoorType", r.DoorType).Add("KnockType", r.KnockType);
      f.Add("KeyId", r.KeyId).Add("KeyType", r.KeyType).Add("Free", r.Free);
      break;
    }
    case OP_PLC_NECK: {
      auto r = dec<ScriptInstrPlcNeck>(instr);
      f.Add("Operation", r.Operation).Add("NeckX", r.NeckX).Add("NeckY", r.NeckY).Add("NeckZ", r.NeckZ);
      f.Add("Unknown", r.Unknown);
      break;
    }
    case OP_SCE_EM_SET: {
      auto r = dec<ScriptInstrSceEmSet>(instr);
      f.Add("Dummy", r.Dummy).Add("Aot", r.Aot).Add("Id", r.Id).Add("Type", r.Type).Add("Status", r.Status);
      f.Add("Floor", r.Floor).Add("SoundFlag", r.SoundFlag).Add("ModelType", r.ModelType);
      f.Add("EmSetFlag", r.EmSetFlag).Add("X", r.X).Add("Y", r.Y).Add("Z", r.Z).Add("DirY", r.DirY);
      f.Add("Motion", r.Motion).Add("CtrFlag", r.CtrFlag);
      break;
    }
    case OP_AOT_RESET: {
      auto r = dec<ScriptInstrAotReset>(instr);
      f.Add("Aot", r.Aot).Add("Id", r.Id).Add("Type", r.Type).Add("Data", r.Data, ",");
      break;
    }
    case OP_ITEM_AOT_SET: {
      auto r = dec<ScriptInstrItemAotSet>(instr);
      f.Add("Aot", r.Aot).Add("Id", r.Id).Add("Type", r.Type).Add("Floor", r.Floor).Add("Super", r.Super);
      f.Add("X", r.X).Add("Z", r.Z).Add("Width", r.Width).Add("Depth", r.Depth).Add("ItemId", r.ItemId);
      f.Add("Amount", r.Amount).Add("ItemPickedIndex", r.ItemPickedIndex).Add("Md1ModelId", r.Md1ModelId);
      f.Add("Act", r.Act);
      break;
    }
    case OP_SCE_BGM_CONTROL: {
      auto r = dec<ScriptInstrSceBgmControl>(instr);
      f.Add("Id", r.Id).Add("Operation", r.Operation).Add("Type", r.Type).Add("LeftVolume", r.LeftVolume);
      f.Add("RightVolume", r.RightVolume);
      break;
    }
    case OP_AOT_SET4P: {
      auto r = dec<ScriptInstrAotSet4p>(instr);
      f.Add("Aot", r.Aot).Add("Id", r.Id).Add("Type", r.Type).Add("Floor", r.Floor).Add("Super", r.Super);
      f.Add("X1", r.X1).Add("Z1", r.Z1).Add("X2", r.X2).Add("Z2", r.Z2).Add("X3", r.X3).Add("Z3", r.Z3);
      f.Add("X4", r.X4).Add("Z4", r.Z4).Add("Data", r.Data, ",");
      break;
    }
    default: return false;
  }
  out = f.Take();
  return true;
}

}  // namespace

std::string getFunctionNameFromOpcode(uint8_t opcode) {
  const char* name = scriptFunctionName[opcode];
  return name ? name : "";
}

std::string showParameters(std::span<const uint8_t> instr) {
  std::string text = "(";
  std::string fields;
  if (!instr.empty() && namedFields(instr, fields)) {
    text += fields;
  } else {
    for (size_t i = 1; i < instr.size(); ++i) fmt::format_to(std::back_inserter(text), "{}, ", instr[i]);
  }
  text += ");";
  return text;
}

std::string ScriptInstructionLine(int64_t threadNum, const std::vector<int64_t>& functionIds,
                                  std::span<const uint8_t> instr) {
  const int64_t function = functionIds.empty() ? -1 : functionIds.back();
  return fmt::format("[ScriptThread {}][Function {}] {}{}", threadNum, function,
                     instr.empty() ? std::string() : getFunctionNameFromOpcode(instr[0]), showParameters(instr));
}

void ScriptDef::ScriptDebugLine(const std::string& text) const {
  if (TraceEnabled()) fmt::print("{}\n", text);
}

void ScriptDef::ScriptDebugFunction(int64_t threadNum, const std::vector<int64_t>& functionIds,
                                    std::span<const uint8_t> instr) const {
  if (TraceEnabled()) fmt::print("{}\n", ScriptInstructionLine(threadNum, functionIds, instr));
}

}  // namespace dh::script
