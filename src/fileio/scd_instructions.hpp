#pragma once
// The script bytecode's instruction set: one opcode byte, then operands whose total length is
// fixed by the opcode.
//
// Opcode constants are named OP_ plus the instruction name in upper snake case
// (AotSet -> OP_AOT_SET, Calc2 -> OP_CALC2, AotSet4P -> OP_AOT_SET4P).
//
// scriptInstructionLength[op] is the instruction's length in bytes, 0 for the opcodes the
// bytecode does not define; scriptFunctionName[op] its name, nullptr for those.
//
// Every instruction the interpreter acts on has an operand record below, laid out as the whole
// instruction (opcode included), packed little-endian. DecodeScriptInstruction fills one from an
// instruction's bytes; when the bytes are fewer than the record, every field stays zero (a 4-byte
// Calc2 read as the 5-byte ScriptInstrCalc, for instance). EncodeRecord writes one back, which is
// what the assembler uses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fileio/record.hpp"

namespace dh::fileio {

struct ScriptOpcodeInfo {
  uint8_t Opcode;
  uint8_t Length;
  const char* Name;
};

enum ScriptOpcode : uint8_t {
  OP_NO_OP = 0x00,
  OP_EVT_END = 0x01,
  OP_EVT_NEXT = 0x02,
  OP_EVT_CHAIN = 0x03,
  OP_EVT_EXEC = 0x04,
  OP_EVT_KILL = 0x05,
  OP_IF_START = 0x06,
  OP_ELSE_START = 0x07,
  OP_END_IF = 0x08,
  OP_SLEEP = 0x09,
  OP_SLEEPING = 0x0A,
  OP_WSLEEP = 0x0B,
  OP_WSLEEPING = 0x0C,
  OP_FOR_START = 0x0D,
  OP_FOR_END = 0x0E,
  OP_WHILE_START = 0x0F,
  OP_WHILE_END = 0x10,
  OP_DO_START = 0x11,
  OP_DO_END = 0x12,
  OP_SWITCH = 0x13,
  OP_CASE = 0x14,
  OP_DEFAULT = 0x15,
  OP_END_SWITCH = 0x16,
  OP_GOTO = 0x17,
  OP_GOSUB = 0x18,
  OP_GOSUB_RETURN = 0x19,
  OP_BREAK = 0x1A,
  OP_WORK_COPY = 0x1D,
  OP_NO_OP2 = 0x20,
  OP_CHECK_BIT = 0x21,
  OP_SET_BIT = 0x22,
  OP_COMPARE = 0x23,
  OP_SAVE = 0x24,
  OP_COPY = 0x25,
  OP_CALC = 0x26,
  OP_CALC2 = 0x27,
  OP_SCE_RND = 0x28,
  OP_CUT_CHG = 0x29,
  OP_CUT_OLD = 0x2A,
  OP_MESSAGE_ON = 0x2B,
  OP_AOT_SET = 0x2C,
  OP_OBJ_MODEL_SET = 0x2D,
  OP_WORK_SET = 0x2E,
  OP_SPEED_SET = 0x2F,
  OP_ADD_SPEED = 0x30,
  OP_ADD_ASPEED = 0x31,
  OP_POS_SET = 0x32,
  OP_DIR_SET = 0x33,
  OP_MEMBER_SET = 0x34,
  OP_MEMBER_SET2 = 0x35,
  OP_SE_ON = 0x36,
  OP_SCA_ID_SET = 0x37,
  OP_DIR_CK = 0x39,
  OP_SCE_ESPR_ON = 0x3A,
  OP_DOOR_AOT_SET = 0x3B,
  OP_CUT_AUTO = 0x3C,
  OP_MEMBER_COPY = 0x3D,
  OP_MEMBER_CMP = 0x3E,
  OP_PLC_MOTION = 0x3F,
  OP_PLC_DEST = 0x40,
  OP_PLC_NECK = 0x41,
  OP_PLC_RET = 0x42,
  OP_PLC_FLAG = 0x43,
  OP_SCE_EM_SET = 0x44,
  OP_AOT_RESET = 0x46,
  OP_AOT_ON = 0x47,
  OP_SUPER_SET = 0x48,
  OP_CUT_REPLACE = 0x4B,
  OP_SCE_ESPR_KILL = 0x4C,
  OP_DOOR_MODEL_SET = 0x4D,
  OP_ITEM_AOT_SET = 0x4E,
  OP_SCE_TRG_CK = 0x50,
  OP_SCE_BGM_CONTROL = 0x51,
  OP_SCE_ESPR_CONTROL = 0x52,
  OP_SCE_FADE_SET = 0x53,
  OP_SCE_ESPR3D_ON = 0x54,
  OP_SCE_BGM_TBL_SET = 0x57,
  OP_PLC_ROT = 0x58,
  OP_XA_ON = 0x59,
  OP_WEAPON_CHG = 0x5A,
  OP_PLC_CNT = 0x5B,
  OP_SCE_SHAKE_ON = 0x5C,
  OP_MIZU_DIV_SET = 0x5D,
  OP_KEEP_ITEM_CK = 0x5E,
  OP_XA_VOL = 0x5F,
  OP_KAGE_SET = 0x60,
  OP_CUT_BE_SET = 0x61,
  OP_SCE_ITEM_LOST = 0x62,
  OP_PLC_GUN_EFF = 0x63,
  OP_SCE_ESPR_ON2 = 0x64,
  OP_SCE_ESPR_KILL2 = 0x65,
  OP_PLC_STOP = 0x66,
  OP_AOT_SET4P = 0x67,
  OP_DOOR_AOT_SET4P = 0x68,
  OP_ITEM_AOT_SET4P = 0x69,
  OP_LIGHT_POS_SET = 0x6A,
  OP_LIGHT_KIDO_SET = 0x6B,
  OP_RBJ_RESET = 0x6C,
  OP_SCE_SCR_MOVE = 0x6D,
  OP_PARTS_SET = 0x6E,
  OP_MOVIE_ON = 0x6F,
  OP_SCE_PARTS_BOMB = 0x7A,
  OP_SCE_PARTS_DOWN = 0x7B,
};

// The 103 instructions the bytecode knows: opcode, length in bytes, name.
inline constexpr ScriptOpcodeInfo kScriptOpcodeList[] = {
    {OP_NO_OP, 1, "NoOp"},
    {OP_EVT_END, 1, "EvtEnd"},
    {OP_EVT_NEXT, 1, "EvtNext"},
    {OP_EVT_CHAIN, 4, "EvtChain"},
    {OP_EVT_EXEC, 4, "EvtExec"},
    {OP_EVT_KILL, 2, "EvtKill"},
    {OP_IF_START, 4, "IfStart"},
    {OP_ELSE_START, 4, "ElseStart"},
    {OP_END_IF, 1, "EndIf"},
    {OP_SLEEP, 4, "Sleep"},
    {OP_SLEEPING, 3, "Sleeping"},
    {OP_WSLEEP, 1, "Wsleep"},
    {OP_WSLEEPING, 1, "Wsleeping"},
    {OP_FOR_START, 6, "ForStart"},
    {OP_FOR_END, 2, "ForEnd"},
    {OP_WHILE_START, 4, "WhileStart"},
    {OP_WHILE_END, 2, "WhileEnd"},
    {OP_DO_START, 4, "DoStart"},
    {OP_DO_END, 2, "DoEnd"},
    {OP_SWITCH, 4, "Switch"},
    {OP_CASE, 6, "Case"},
    {OP_DEFAULT, 2, "Default"},
    {OP_END_SWITCH, 2, "EndSwitch"},
    {OP_GOTO, 6, "Goto"},
    {OP_GOSUB, 2, "Gosub"},
    {OP_GOSUB_RETURN, 2, "GosubReturn"},
    {OP_BREAK, 2, "Break"},
    {OP_WORK_COPY, 4, "WorkCopy"},
    {OP_NO_OP2, 1, "NoOp2"},
    {OP_CHECK_BIT, 4, "CheckBit"},
    {OP_SET_BIT, 4, "SetBit"},
    {OP_COMPARE, 6, "Compare"},
    {OP_SAVE, 4, "Save"},
    {OP_COPY, 3, "Copy"},
    {OP_CALC, 6, "Calc"},
    {OP_CALC2, 4, "Calc2"},
    {OP_SCE_RND, 1, "SceRnd"},
    {OP_CUT_CHG, 2, "CutChg"},
    {OP_CUT_OLD, 1, "CutOld"},
    {OP_MESSAGE_ON, 6, "MessageOn"},
    {OP_AOT_SET, 20, "AotSet"},
    {OP_OBJ_MODEL_SET, 38, "ObjModelSet"},
    {OP_WORK_SET, 3, "WorkSet"},
    {OP_SPEED_SET, 4, "SpeedSet"},
    {OP_ADD_SPEED, 1, "AddSpeed"},
    {OP_ADD_ASPEED, 1, "AddAspeed"},
    {OP_POS_SET, 8, "PosSet"},
    {OP_DIR_SET, 8, "DirSet"},
    {OP_MEMBER_SET, 4, "MemberSet"},
    {OP_MEMBER_SET2, 3, "MemberSet2"},
    {OP_SE_ON, 12, "SeOn"},
    {OP_SCA_ID_SET, 4, "ScaIdSet"},
    {OP_DIR_CK, 8, "DirCk"},
    {OP_SCE_ESPR_ON, 16, "SceEsprOn"},
    {OP_DOOR_AOT_SET, 32, "DoorAotSet"},
    {OP_CUT_AUTO, 2, "CutAuto"},
    {OP_MEMBER_COPY, 3, "MemberCopy"},
    {OP_MEMBER_CMP, 6, "MemberCmp"},
    {OP_PLC_MOTION, 4, "PlcMotion"},
    {OP_PLC_DEST, 8, "PlcDest"},
    {OP_PLC_NECK, 10, "PlcNeck"},
    {OP_PLC_RET, 1, "PlcRet"},
    {OP_PLC_FLAG, 4, "PlcFlag"},
    {OP_SCE_EM_SET, 22, "SceEmSet"},
    {OP_AOT_RESET, 10, "AotReset"},
    {OP_AOT_ON, 2, "AotOn"},
    {OP_SUPER_SET, 16, "SuperSet"},
    {OP_CUT_REPLACE, 3, "CutReplace"},
    {OP_SCE_ESPR_KILL, 5, "SceEsprKill"},
    {OP_DOOR_MODEL_SET, 22, "DoorModelSet"},
    {OP_ITEM_AOT_SET, 22, "ItemAotSet"},
    {OP_SCE_TRG_CK, 4, "SceTrgCk"},
    {OP_SCE_BGM_CONTROL, 6, "SceBgmControl"},
    {OP_SCE_ESPR_CONTROL, 6, "SceEsprControl"},
    {OP_SCE_FADE_SET, 6, "SceFadeSet"},
    {OP_SCE_ESPR3D_ON, 22, "SceEspr3dOn"},
    {OP_SCE_BGM_TBL_SET, 8, "SceBgmTblSet"},
    {OP_PLC_ROT, 4, "PlcRot"},
    {OP_XA_ON, 4, "XaOn"},
    {OP_WEAPON_CHG, 2, "WeaponChg"},
    {OP_PLC_CNT, 2, "PlcCnt"},
    {OP_SCE_SHAKE_ON, 3, "SceShakeOn"},
    {OP_MIZU_DIV_SET, 2, "MizuDivSet"},
    {OP_KEEP_ITEM_CK, 2, "KeepItemCk"},
    {OP_XA_VOL, 2, "XaVol"},
    {OP_KAGE_SET, 14, "KageSet"},
    {OP_CUT_BE_SET, 4, "CutBeSet"},
    {OP_SCE_ITEM_LOST, 2, "SceItemLost"},
    {OP_PLC_GUN_EFF, 1, "PlcGunEff"},
    {OP_SCE_ESPR_ON2, 16, "SceEsprOn2"},
    {OP_SCE_ESPR_KILL2, 2, "SceEsprKill2"},
    {OP_PLC_STOP, 1, "PlcStop"},
    {OP_AOT_SET4P, 28, "AotSet4P"},
    {OP_DOOR_AOT_SET4P, 40, "DoorAotSet4P"},
    {OP_ITEM_AOT_SET4P, 30, "ItemAotSet4P"},
    {OP_LIGHT_POS_SET, 6, "LightPosSet"},
    {OP_LIGHT_KIDO_SET, 4, "LightKidoSet"},
    {OP_RBJ_RESET, 1, "RbjReset"},
    {OP_SCE_SCR_MOVE, 4, "SceScrMove"},
    {OP_PARTS_SET, 6, "PartsSet"},
    {OP_MOVIE_ON, 2, "MovieOn"},
    {OP_SCE_PARTS_BOMB, 16, "ScePartsBomb"},
    {OP_SCE_PARTS_DOWN, 16, "ScePartsDown"},
};

inline constexpr size_t kScriptOpcodeCount = std::size(kScriptOpcodeList);
static_assert(kScriptOpcodeCount == 103);

namespace detail {
constexpr std::array<uint8_t, 256> buildScriptLengths() {
  std::array<uint8_t, 256> t{};
  for (const auto& e : kScriptOpcodeList) t[e.Opcode] = e.Length;
  return t;
}
constexpr std::array<const char*, 256> buildScriptNames() {
  std::array<const char*, 256> t{};
  for (const auto& e : kScriptOpcodeList) t[e.Opcode] = e.Name;
  return t;
}
}  // namespace detail

// Length in bytes of each instruction by opcode; 0 = not an instruction.
inline constexpr std::array<uint8_t, 256> scriptInstructionLength = detail::buildScriptLengths();
// Name of each instruction by opcode; nullptr = not an instruction.
inline constexpr std::array<const char*, 256> scriptFunctionName = detail::buildScriptNames();

inline constexpr bool IsScriptOpcode(uint8_t opcode) { return scriptInstructionLength[opcode] != 0; }

// The opcode of an instruction name as written in the table ("AotSet" -> 0x2C); none when the
// name is not an instruction. For assemblers and tools.
std::optional<uint8_t> ScriptOpcodeByName(std::string_view name);

// opcode 0x04, 4 bytes
struct ScriptInstrEventExec {
  uint8_t Opcode = 0;
  uint8_t ThreadNum = 0;
  uint8_t ExOpcode = 0;
  uint8_t Event = 0;
  DH_RECORD_FIELDS(Opcode, ThreadNum, ExOpcode, Event)
};

// opcode 0x06, 4 bytes
struct ScriptInstrIfElseStart {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength)
};

// opcode 0x07, 4 bytes
struct ScriptInstrElseStart {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength)
};

// opcode 0x09, 4 bytes
struct ScriptInstrSleep {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t Count = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Count)
};

// opcode 0x0D, 6 bytes
struct ScriptInstrForStart {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  uint16_t Count = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength, Count)
};

// opcode 0x13, 4 bytes
struct ScriptInstrSwitch {
  uint8_t Opcode = 0;
  uint8_t VarId = 0;
  uint16_t BlockLength = 0;
  DH_RECORD_FIELDS(Opcode, VarId, BlockLength)
};

// opcode 0x14, 6 bytes
struct ScriptInstrSwitchCase {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  uint16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength, Value)
};

// opcode 0x17, 6 bytes
struct ScriptInstrGoto {
  uint8_t Opcode = 0;
  int8_t IfElseCounter = 0;
  int8_t LoopLevel = 0;
  uint8_t Unknown = 0;
  int16_t Offset = 0;
  DH_RECORD_FIELDS(Opcode, IfElseCounter, LoopLevel, Unknown, Offset)
};

// opcode 0x18, 2 bytes
struct ScriptInstrGoSub {
  uint8_t Opcode = 0;
  uint8_t Event = 0;
  DH_RECORD_FIELDS(Opcode, Event)
};

// opcode 0x21, 4 bytes
struct ScriptInstrCheckBitTest {
  uint8_t Opcode = 0;
  uint8_t BitArray = 0;
  uint8_t BitNumber = 0;
  uint8_t Value = 0;
  DH_RECORD_FIELDS(Opcode, BitArray, BitNumber, Value)
};

// opcode 0x22, 4 bytes
struct ScriptInstrSetBit {
  uint8_t Opcode = 0;
  uint8_t BitArray = 0;
  uint8_t BitNumber = 0;
  uint8_t Operation = 0;
  DH_RECORD_FIELDS(Opcode, BitArray, BitNumber, Operation)
};

// opcode 0x23, 6 bytes
struct ScriptInstrCompare {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t VarId = 0;
  uint8_t Operation = 0;
  int16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, VarId, Operation, Value)
};

// opcode 0x24, 4 bytes
struct ScriptInstrSave {
  uint8_t Opcode = 0;
  uint8_t VarId = 0;
  int16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, VarId, Value)
};

// opcode 0x25, 3 bytes
struct ScriptInstrCopy {
  uint8_t Opcode = 0;
  uint8_t DestVarId = 0;
  uint8_t SourceVarId = 0;
  DH_RECORD_FIELDS(Opcode, DestVarId, SourceVarId)
};

// opcodes 0x26 and 0x27, 5 bytes: a Calc is 6 bytes long and its last byte is not part of the
// record; a Calc2 is 4 bytes long, too short for the record, so it decodes as all zero
struct ScriptInstrCalc {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t Operation = 0;
  uint8_t VarId = 0;
  uint8_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Operation, VarId, Value)
};

// opcode 0x29, 2 bytes
struct ScriptInstrCutChg {
  uint8_t Opcode = 0;
  uint8_t CameraId = 0;
  DH_RECORD_FIELDS(Opcode, CameraId)
};

// opcode 0x2C, 20 bytes
struct ScriptInstrAotSet {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  int16_t X = 0;
  int16_t Z = 0;
  int16_t Width = 0;
  int16_t Depth = 0;
  std::array<uint8_t, 6> Data{};
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Floor, Super, X, Z, Width, Depth, Data)
};

// opcode 0x2D, 38 bytes
struct ScriptInstrObjModelSet {
  uint8_t Opcode = 0;
  uint8_t ObjectIndex = 0;
  uint8_t ObjectId = 0;
  uint8_t Counter = 0;
  uint8_t Wait = 0;
  uint8_t Num = 0;
  uint8_t Floor = 0;
  uint8_t Flag0 = 0;
  uint16_t Type = 0;
  uint16_t Flag1 = 0;
  int16_t Attribute = 0;
  std::array<int16_t, 3> Position{};
  std::array<int16_t, 3> Direction{};
  std::array<int16_t, 3> Offset{};
  std::array<uint16_t, 3> Dimensions{};
  DH_RECORD_FIELDS(Opcode, ObjectIndex, ObjectId, Counter, Wait, Num, Floor, Flag0, Type, Flag1, Attribute, Position, Direction, Offset, Dimensions)
};

// opcode 0x2E, 3 bytes
struct ScriptInstrWorkSet {
  uint8_t Opcode = 0;
  uint8_t Component = 0;
  uint8_t Index = 0;
  DH_RECORD_FIELDS(Opcode, Component, Index)
};

// opcode 0x32, 8 bytes
struct ScriptInstrPosSet {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, X, Y, Z)
};

// opcode 0x34, 4 bytes
struct ScriptInstrMemberSet {
  uint8_t Opcode = 0;
  uint8_t MemberIndex = 0;
  uint16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, MemberIndex, Value)
};

// opcode 0x37, 4 bytes
struct ScriptInstrScaIdSet {
  uint8_t Opcode = 0;
  uint8_t Id = 0;
  uint16_t Flag = 0;
  DH_RECORD_FIELDS(Opcode, Id, Flag)
};

// opcode 0x3A, 16 bytes
struct ScriptInstrSceEsprOn {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint16_t Work = 0;
  int16_t Unknown1 = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  uint16_t DirY = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Id, Type, Work, Unknown1, X, Y, Z, DirY)
};

// opcode 0x3B, 32 bytes
struct ScriptInstrDoorAotSet {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  int16_t X = 0;
  int16_t Z = 0;
  int16_t Width = 0;
  int16_t Depth = 0;
  int16_t NextX = 0;
  int16_t NextY = 0;
  int16_t NextZ = 0;
  int16_t NextDir = 0;
  uint8_t Stage = 0;
  uint8_t Room = 0;
  uint8_t Camera = 0;
  uint8_t NextFloor = 0;
  uint8_t TextureType = 0;
  uint8_t DoorType = 0;
  uint8_t KnockType = 0;
  uint8_t KeyId = 0;
  uint8_t KeyType = 0;
  uint8_t Free = 0;
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Floor, Super, X, Z, Width, Depth, NextX, NextY, NextZ, NextDir, Stage, Room, Camera, NextFloor, TextureType, DoorType, KnockType, KeyId, KeyType, Free)
};

// opcode 0x3E, 6 bytes
struct ScriptInstrMemberCompare {
  uint8_t Opcode = 0;
  uint8_t Unknown0 = 0;
  uint8_t MemberIndex = 0;
  uint8_t CompareOperation = 0;
  int16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Unknown0, MemberIndex, CompareOperation, Value)
};

// opcode 0x3F, 4 bytes
struct ScriptInstrPlcMotion {
  uint8_t Opcode = 0;
  uint8_t Action = 0;
  uint8_t MoveNumber = 0;
  uint8_t SceneFlag = 0;
  DH_RECORD_FIELDS(Opcode, Action, MoveNumber, SceneFlag)
};

// opcode 0x40, 8 bytes
struct ScriptInstrPlcDest {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t Action = 0;
  uint8_t FlagNumber = 0;
  int16_t DestX = 0;
  int16_t DestZ = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Action, FlagNumber, DestX, DestZ)
};

// opcode 0x41, 10 bytes
struct ScriptInstrPlcNeck {
  uint8_t Opcode = 0;
  uint8_t Operation = 0;
  int16_t NeckX = 0;
  int16_t NeckY = 0;
  int16_t NeckZ = 0;
  std::array<int8_t, 2> Unknown{};
  DH_RECORD_FIELDS(Opcode, Operation, NeckX, NeckY, NeckZ, Unknown)
};

// opcode 0x44, 22 bytes
struct ScriptInstrSceEmSet {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Status = 0;
  uint8_t Floor = 0;
  uint8_t SoundFlag = 0;
  uint8_t ModelType = 0;
  int8_t EmSetFlag = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  uint16_t DirY = 0;
  uint16_t Motion = 0;
  uint16_t CtrFlag = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Aot, Id, Type, Status, Floor, SoundFlag, ModelType, EmSetFlag, X, Y, Z, DirY, Motion, CtrFlag)
};

// opcode 0x46, 10 bytes
struct ScriptInstrAotReset {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  std::array<uint8_t, 6> Data{};
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Data)
};

// opcode 0x4C, 5 bytes
struct ScriptInstrSceEsprKill {
  uint8_t Opcode = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t WorkComponent = 0;
  uint8_t WorkIndex = 0;
  DH_RECORD_FIELDS(Opcode, Id, Type, WorkComponent, WorkIndex)
};

// opcode 0x4E, 22 bytes
struct ScriptInstrItemAotSet {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  int16_t X = 0;
  int16_t Z = 0;
  int16_t Width = 0;
  int16_t Depth = 0;
  uint16_t ItemId = 0;
  uint16_t Amount = 0;
  uint16_t ItemPickedIndex = 0;
  uint8_t Md1ModelId = 0;
  uint8_t Act = 0;
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Floor, Super, X, Z, Width, Depth, ItemId, Amount, ItemPickedIndex, Md1ModelId, Act)
};

// opcode 0x51, 6 bytes
struct ScriptInstrSceBgmControl {
  uint8_t Opcode = 0;
  uint8_t Id = 0;
  uint8_t Operation = 0;
  uint8_t Type = 0;
  uint8_t LeftVolume = 0;
  uint8_t RightVolume = 0;
  DH_RECORD_FIELDS(Opcode, Id, Operation, Type, LeftVolume, RightVolume)
};

// opcode 0x67, 28 bytes
struct ScriptInstrAotSet4p {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  int16_t X1 = 0;
  int16_t Z1 = 0;
  int16_t X2 = 0;
  int16_t Z2 = 0;
  int16_t X3 = 0;
  int16_t Z3 = 0;
  int16_t X4 = 0;
  int16_t Z4 = 0;
  std::array<uint8_t, 6> Data{};
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Floor, Super, X1, Z1, X2, Z2, X3, Z3, X4, Z4, Data)
};

// opcode 0x68, 40 bytes
struct ScriptInstrDoorAotSet4p {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  int16_t X1 = 0;
  int16_t Z1 = 0;
  int16_t X2 = 0;
  int16_t Z2 = 0;
  int16_t X3 = 0;
  int16_t Z3 = 0;
  int16_t X4 = 0;
  int16_t Z4 = 0;
  int16_t NextX = 0;
  int16_t NextY = 0;
  int16_t NextZ = 0;
  int16_t NextDir = 0;
  uint8_t Stage = 0;
  uint8_t Room = 0;
  uint8_t Camera = 0;
  uint8_t NextFloor = 0;
  uint8_t TextureType = 0;
  uint8_t DoorType = 0;
  uint8_t KnockType = 0;
  uint8_t KeyId = 0;
  uint8_t KeyType = 0;
  uint8_t Free = 0;
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Floor, Super, X1, Z1, X2, Z2, X3, Z3, X4, Z4, NextX, NextY, NextZ, NextDir, Stage, Room, Camera, NextFloor, TextureType, DoorType, KnockType, KeyId, KeyType, Free)
};

// opcode 0x69, 30 bytes
struct ScriptInstrItemAotSet4p {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t Floor = 0;
  uint8_t Super = 0;
  int16_t X1 = 0;
  int16_t Z1 = 0;
  int16_t X2 = 0;
  int16_t Z2 = 0;
  int16_t X3 = 0;
  int16_t Z3 = 0;
  int16_t X4 = 0;
  int16_t Z4 = 0;
  uint16_t ItemId = 0;
  uint16_t Amount = 0;
  uint16_t ItemPickedIndex = 0;
  uint8_t Md1ModelId = 0;
  uint8_t Act = 0;
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Floor, Super, X1, Z1, X2, Z2, X3, Z3, X4, Z4, ItemId, Amount, ItemPickedIndex, Md1ModelId, Act)
};

// Fills rec from an instruction's bytes. Returns false, leaving every field zero, when the bytes
// are fewer than the record; bytes beyond the record are ignored.
template <class T>
bool DecodeScriptInstruction(std::span<const uint8_t> bytes, T& rec) {
  rec = T{};
  if (bytes.size() < RecordSize<T>()) return false;
  DecodeRecord(bytes.data(), rec);
  return true;
}

template <class T>
T DecodeScriptInstruction(std::span<const uint8_t> bytes) {
  T rec{};
  DecodeScriptInstruction(bytes, rec);
  return rec;
}

}  // namespace dh::fileio
