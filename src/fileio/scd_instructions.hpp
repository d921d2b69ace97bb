#pragma once
// The script bytecode's instruction set: one opcode byte, then operands whose total length is
// fixed by the opcode.
//
// DH_SCRIPT_INSTRUCTIONS is the one list of instructions. Everything else about an instruction is
// derived from its row: the opcode constant, the length and name tables, the operand layout the
// trace and the assembler use (from the record's own field list), and the name lookup of tools.
// Adding an instruction is adding a row (and its record, when its operands are read).
//
// Opcode constants are named OP_ plus the instruction name in upper snake case
// (AotSet -> OP_AOT_SET, Calc2 -> OP_CALC2, AotSet4P -> OP_AOT_SET4P).
//
// Every instruction the interpreter acts on has an operand record below, laid out as the whole
// instruction (opcode included), packed little-endian. The records of block instructions also say
// where their BlockLength counts from (BlockOrigin, bytes after the instruction's address), for
// the interpreter, which jumps there, and the assembler, which computes the length from a label. DecodeScriptInstruction fills one from an
// instruction's bytes; when the bytes are fewer than the record, every field stays zero (a 4-byte
// Calc2 read as the 5-byte ScriptInstrCalc, for instance). EncodeRecord writes one back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "fileio/record.hpp"

namespace dh::fileio {

// X(constant, opcode, name, length in bytes, operand record or void)
#define DH_SCRIPT_INSTRUCTIONS(X)                                      \
  X(NO_OP, 0x00, NoOp, 1, void)                                        \
  X(EVT_END, 0x01, EvtEnd, 1, void)                                    \
  X(EVT_NEXT, 0x02, EvtNext, 1, void)                                  \
  X(EVT_CHAIN, 0x03, EvtChain, 4, void)                                \
  X(EVT_EXEC, 0x04, EvtExec, 4, ScriptInstrEventExec)                  \
  X(EVT_KILL, 0x05, EvtKill, 2, void)                                  \
  X(IF_START, 0x06, IfStart, 4, ScriptInstrIfElseStart)                \
  X(ELSE_START, 0x07, ElseStart, 4, ScriptInstrElseStart)              \
  X(END_IF, 0x08, EndIf, 1, void)                                      \
  X(SLEEP, 0x09, Sleep, 4, ScriptInstrSleep)                           \
  X(SLEEPING, 0x0A, Sleeping, 3, void)                                 \
  X(WSLEEP, 0x0B, Wsleep, 1, void)                                     \
  X(WSLEEPING, 0x0C, Wsleeping, 1, void)                               \
  X(FOR_START, 0x0D, ForStart, 6, ScriptInstrForStart)                 \
  X(FOR_END, 0x0E, ForEnd, 2, void)                                    \
  X(WHILE_START, 0x0F, WhileStart, 4, void)                            \
  X(WHILE_END, 0x10, WhileEnd, 2, void)                                \
  X(DO_START, 0x11, DoStart, 4, void)                                  \
  X(DO_END, 0x12, DoEnd, 2, void)                                      \
  X(SWITCH, 0x13, Switch, 4, ScriptInstrSwitch)                        \
  X(CASE, 0x14, Case, 6, ScriptInstrSwitchCase)                        \
  X(DEFAULT, 0x15, Default, 2, void)                                   \
  X(END_SWITCH, 0x16, EndSwitch, 2, void)                              \
  X(GOTO, 0x17, Goto, 6, ScriptInstrGoto)                              \
  X(GOSUB, 0x18, Gosub, 2, ScriptInstrGoSub)                           \
  X(GOSUB_RETURN, 0x19, GosubReturn, 2, void)                          \
  X(BREAK, 0x1A, Break, 2, void)                                       \
  X(WORK_COPY, 0x1D, WorkCopy, 4, void)                                \
  X(NO_OP2, 0x20, NoOp2, 1, void)                                      \
  X(CHECK_BIT, 0x21, CheckBit, 4, ScriptInstrCheckBitTest)             \
  X(SET_BIT, 0x22, SetBit, 4, ScriptInstrSetBit)                       \
  X(COMPARE, 0x23, Compare, 6, ScriptInstrCompare)                     \
  X(SAVE, 0x24, Save, 4, ScriptInstrSave)                              \
  X(COPY, 0x25, Copy, 3, ScriptInstrCopy)                              \
  X(CALC, 0x26, Calc, 6, ScriptInstrCalc)                              \
  X(CALC2, 0x27, Calc2, 4, ScriptInstrCalc)                            \
  X(SCE_RND, 0x28, SceRnd, 1, void)                                    \
  X(CUT_CHG, 0x29, CutChg, 2, ScriptInstrCutChg)                       \
  X(CUT_OLD, 0x2A, CutOld, 1, void)                                    \
  X(MESSAGE_ON, 0x2B, MessageOn, 6, void)                              \
  X(AOT_SET, 0x2C, AotSet, 20, ScriptInstrAotSet)                      \
  X(OBJ_MODEL_SET, 0x2D, ObjModelSet, 38, ScriptInstrObjModelSet)      \
  X(WORK_SET, 0x2E, WorkSet, 3, ScriptInstrWorkSet)                    \
  X(SPEED_SET, 0x2F, SpeedSet, 4, void)                                \
  X(ADD_SPEED, 0x30, AddSpeed, 1, void)                                \
  X(ADD_ASPEED, 0x31, AddAspeed, 1, void)                              \
  X(POS_SET, 0x32, PosSet, 8, ScriptInstrPosSet)                       \
  X(DIR_SET, 0x33, DirSet, 8, void)                                    \
  X(MEMBER_SET, 0x34, MemberSet, 4, ScriptInstrMemberSet)              \
  X(MEMBER_SET2, 0x35, MemberSet2, 3, void)                            \
  X(SE_ON, 0x36, SeOn, 12, void)                                       \
  X(SCA_ID_SET, 0x37, ScaIdSet, 4, ScriptInstrScaIdSet)                \
  X(DIR_CK, 0x39, DirCk, 8, void)                                      \
  X(SCE_ESPR_ON, 0x3A, SceEsprOn, 16, ScriptInstrSceEsprOn)            \
  X(DOOR_AOT_SET, 0x3B, DoorAotSet, 32, ScriptInstrDoorAotSet)         \
  X(CUT_AUTO, 0x3C, CutAuto, 2, void)                                  \
  X(MEMBER_COPY, 0x3D, MemberCopy, 3, void)                            \
  X(MEMBER_CMP, 0x3E, MemberCmp, 6, ScriptInstrMemberCompare)          \
  X(PLC_MOTION, 0x3F, PlcMotion, 4, ScriptInstrPlcMotion)              \
  X(PLC_DEST, 0x40, PlcDest, 8, ScriptInstrPlcDest)                    \
  X(PLC_NECK, 0x41, PlcNeck, 10, ScriptInstrPlcNeck)                   \
  X(PLC_RET, 0x42, PlcRet, 1, void)                                    \
  X(PLC_FLAG, 0x43, PlcFlag, 4, void)                                  \
  X(SCE_EM_SET, 0x44, SceEmSet, 22, ScriptInstrSceEmSet)               \
  X(AOT_RESET, 0x46, AotReset, 10, ScriptInstrAotReset)                \
  X(AOT_ON, 0x47, AotOn, 2, void)                                      \
  X(SUPER_SET, 0x48, SuperSet, 16, void)                               \
  X(CUT_REPLACE, 0x4B, CutReplace, 3, void)                            \
  X(SCE_ESPR_KILL, 0x4C, SceEsprKill, 5, ScriptInstrSceEsprKill)       \
  X(DOOR_MODEL_SET, 0x4D, DoorModelSet, 22, void)                      \
  X(ITEM_AOT_SET, 0x4E, ItemAotSet, 22, ScriptInstrItemAotSet)         \
  X(SCE_TRG_CK, 0x50, SceTrgCk, 4, void)                               \
  X(SCE_BGM_CONTROL, 0x51, SceBgmControl, 6, ScriptInstrSceBgmControl) \
  X(SCE_ESPR_CONTROL, 0x52, SceEsprControl, 6, void)                   \
  X(SCE_FADE_SET, 0x53, SceFadeSet, 6, void)                           \
  X(SCE_ESPR3D_ON, 0x54, SceEspr3dOn, 22, void)                        \
  X(SCE_BGM_TBL_SET, 0x57, SceBgmTblSet, 8, void)                      \
  X(PLC_ROT, 0x58, PlcRot, 4, void)                                    \
  X(XA_ON, 0x59, XaOn, 4, void)                                        \
  X(WEAPON_CHG, 0x5A, WeaponChg, 2, void)                              \
  X(PLC_CNT, 0x5B, PlcCnt, 2, void)                                    \
  X(SCE_SHAKE_ON, 0x5C, SceShakeOn, 3, void)                           \
  X(MIZU_DIV_SET, 0x5D, MizuDivSet, 2, void)                           \
  X(KEEP_ITEM_CK, 0x5E, KeepItemCk, 2, void)                           \
  X(XA_VOL, 0x5F, XaVol, 2, void)                                      \
  X(KAGE_SET, 0x60, KageSet, 14, void)                                 \
  X(CUT_BE_SET, 0x61, CutBeSet, 4, void)                               \
  X(SCE_ITEM_LOST, 0x62, SceItemLost, 2, void)                         \
  X(PLC_GUN_EFF, 0x63, PlcGunEff, 1, void)                             \
  X(SCE_ESPR_ON2, 0x64, SceEsprOn2, 16, void)                          \
  X(SCE_ESPR_KILL2, 0x65, SceEsprKill2, 2, void)                       \
  X(PLC_STOP, 0x66, PlcStop, 1, void)                                  \
  X(AOT_SET4P, 0x67, AotSet4P, 28, ScriptInstrAotSet4p)                \
  X(DOOR_AOT_SET4P, 0x68, DoorAotSet4P, 40, ScriptInstrDoorAotSet4p)   \
  X(ITEM_AOT_SET4P, 0x69, ItemAotSet4P, 30, ScriptInstrItemAotSet4p)   \
  X(LIGHT_POS_SET, 0x6A, LightPosSet, 6, void)                         \
  X(LIGHT_KIDO_SET, 0x6B, LightKidoSet, 4, void)                       \
  X(RBJ_RESET, 0x6C, RbjReset, 1, void)                                \
  X(SCE_SCR_MOVE, 0x6D, SceScrMove, 4, void)                           \
  X(PARTS_SET, 0x6E, PartsSet, 6, void)                                \
  X(MOVIE_ON, 0x6F, MovieOn, 2, void)                                  \
  X(SCE_PARTS_BOMB, 0x7A, ScePartsBomb, 16, void)                      \
  X(SCE_PARTS_DOWN, 0x7B, ScePartsDown, 16, void)

enum ScriptOpcode : uint8_t {
#define DH_SCRIPT_OPCODE_CONSTANT(id, opcode, name, length, record) OP_##id = opcode,
  DH_SCRIPT_INSTRUCTIONS(DH_SCRIPT_OPCODE_CONSTANT)
#undef DH_SCRIPT_OPCODE_CONSTANT
};

// The operand records, in opcode order; each is the whole instruction, opcode included.

struct ScriptInstrEventExec {
  uint8_t Opcode = 0;
  uint8_t ThreadNum = 0;
  uint8_t ExOpcode = 0;
  uint8_t Event = 0;
  DH_RECORD_FIELDS(Opcode, ThreadNum, ExOpcode, Event)
};

struct ScriptInstrIfElseStart {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  static constexpr int BlockOrigin = 4;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength)
};

struct ScriptInstrElseStart {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  static constexpr int BlockOrigin = 0;  // unlike the others, counted from the instruction's own address
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength)
};

struct ScriptInstrSleep {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t Count = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Count)
};

struct ScriptInstrForStart {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  uint16_t Count = 0;
  static constexpr int BlockOrigin = 6;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength, Count)
};

struct ScriptInstrSwitch {
  uint8_t Opcode = 0;
  uint8_t VarId = 0;
  uint16_t BlockLength = 0;
  static constexpr int BlockOrigin = 4;
  DH_RECORD_FIELDS(Opcode, VarId, BlockLength)
};

struct ScriptInstrSwitchCase {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint16_t BlockLength = 0;
  uint16_t Value = 0;
  static constexpr int BlockOrigin = 6;
  DH_RECORD_FIELDS(Opcode, Dummy, BlockLength, Value)
};

struct ScriptInstrGoto {
  uint8_t Opcode = 0;
  int8_t IfElseCounter = 0;
  int8_t LoopLevel = 0;
  uint8_t Unknown = 0;
  int16_t Offset = 0;
  DH_RECORD_FIELDS(Opcode, IfElseCounter, LoopLevel, Unknown, Offset)
};

struct ScriptInstrGoSub {
  uint8_t Opcode = 0;
  uint8_t Event = 0;
  DH_RECORD_FIELDS(Opcode, Event)
};

struct ScriptInstrCheckBitTest {
  uint8_t Opcode = 0;
  uint8_t BitArray = 0;
  uint8_t BitNumber = 0;
  uint8_t Value = 0;
  DH_RECORD_FIELDS(Opcode, BitArray, BitNumber, Value)
};

struct ScriptInstrSetBit {
  uint8_t Opcode = 0;
  uint8_t BitArray = 0;
  uint8_t BitNumber = 0;
  uint8_t Operation = 0;
  DH_RECORD_FIELDS(Opcode, BitArray, BitNumber, Operation)
};

struct ScriptInstrCompare {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t VarId = 0;
  uint8_t Operation = 0;
  int16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, VarId, Operation, Value)
};

struct ScriptInstrSave {
  uint8_t Opcode = 0;
  uint8_t VarId = 0;
  int16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, VarId, Value)
};

struct ScriptInstrCopy {
  uint8_t Opcode = 0;
  uint8_t DestVarId = 0;
  uint8_t SourceVarId = 0;
  DH_RECORD_FIELDS(Opcode, DestVarId, SourceVarId)
};

// Calc and Calc2: a Calc is 6 bytes long and its last byte is not part of the record; a Calc2 is
// 4 bytes long, too short for the record, so it decodes as all zero
struct ScriptInstrCalc {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t Operation = 0;
  uint8_t VarId = 0;
  uint8_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Operation, VarId, Value)
};

struct ScriptInstrCutChg {
  uint8_t Opcode = 0;
  uint8_t CameraId = 0;
  DH_RECORD_FIELDS(Opcode, CameraId)
};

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

struct ScriptInstrWorkSet {
  uint8_t Opcode = 0;
  uint8_t Component = 0;
  uint8_t Index = 0;
  DH_RECORD_FIELDS(Opcode, Component, Index)
};

struct ScriptInstrPosSet {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, X, Y, Z)
};

struct ScriptInstrMemberSet {
  uint8_t Opcode = 0;
  uint8_t MemberIndex = 0;
  uint16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, MemberIndex, Value)
};

struct ScriptInstrScaIdSet {
  uint8_t Opcode = 0;
  uint8_t Id = 0;
  uint16_t Flag = 0;
  DH_RECORD_FIELDS(Opcode, Id, Flag)
};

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

struct ScriptInstrMemberCompare {
  uint8_t Opcode = 0;
  uint8_t Unknown0 = 0;
  uint8_t MemberIndex = 0;
  uint8_t CompareOperation = 0;
  int16_t Value = 0;
  DH_RECORD_FIELDS(Opcode, Unknown0, MemberIndex, CompareOperation, Value)
};

struct ScriptInstrPlcMotion {
  uint8_t Opcode = 0;
  uint8_t Action = 0;
  uint8_t MoveNumber = 0;
  uint8_t SceneFlag = 0;
  DH_RECORD_FIELDS(Opcode, Action, MoveNumber, SceneFlag)
};

struct ScriptInstrPlcDest {
  uint8_t Opcode = 0;
  uint8_t Dummy = 0;
  uint8_t Action = 0;
  uint8_t FlagNumber = 0;
  int16_t DestX = 0;
  int16_t DestZ = 0;
  DH_RECORD_FIELDS(Opcode, Dummy, Action, FlagNumber, DestX, DestZ)
};

struct ScriptInstrPlcNeck {
  uint8_t Opcode = 0;
  uint8_t Operation = 0;
  int16_t NeckX = 0;
  int16_t NeckY = 0;
  int16_t NeckZ = 0;
  std::array<int8_t, 2> Unknown{};
  DH_RECORD_FIELDS(Opcode, Operation, NeckX, NeckY, NeckZ, Unknown)
};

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

struct ScriptInstrAotReset {
  uint8_t Opcode = 0;
  uint8_t Aot = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  std::array<uint8_t, 6> Data{};
  DH_RECORD_FIELDS(Opcode, Aot, Id, Type, Data)
};

struct ScriptInstrSceEsprKill {
  uint8_t Opcode = 0;
  uint8_t Id = 0;
  uint8_t Type = 0;
  uint8_t WorkComponent = 0;
  uint8_t WorkIndex = 0;
  DH_RECORD_FIELDS(Opcode, Id, Type, WorkComponent, WorkIndex)
};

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

struct ScriptInstrSceBgmControl {
  uint8_t Opcode = 0;
  uint8_t Id = 0;
  uint8_t Operation = 0;
  uint8_t Type = 0;
  uint8_t LeftVolume = 0;
  uint8_t RightVolume = 0;
  DH_RECORD_FIELDS(Opcode, Id, Operation, Type, LeftVolume, RightVolume)
};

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

struct ScriptOpcodeInfo {
  uint8_t Opcode = 0;
  uint8_t Length = 0;  // bytes; 0 for the opcodes the bytecode does not define
  const char* Name = nullptr;
  // The fields of the operand record after its opcode byte, with offsets from the instruction's
  // first byte; empty for an instruction without a record.
  std::span<const RecordField> Operands;
  size_t RecordSize = 0;  // bytes of the whole record, opcode included
  // Block instructions: the block's end is the instruction's address + BlockOrigin + BlockLength;
  // -1 for every other instruction.
  int BlockOrigin = -1;
};

// Where a block instruction's block ends: rec is the instruction at `address`.
template <class T>
constexpr int64_t ScriptBlockEnd(int64_t address, const T& rec) {
  return address + T::BlockOrigin + rec.BlockLength;
}

namespace detail {
template <class Record>
constexpr ScriptOpcodeInfo scriptInstruction(uint8_t opcode, uint8_t length, const char* name) {
  if constexpr (std::is_void_v<Record>) {
    return {opcode, length, name, {}, 0};
  } else {
    constexpr const auto& fields = kRecordFields<Record>;
    static_assert(fields[0].Name == "Opcode" && fields[0].Size() == 1, "an instruction record starts with its opcode");
    int blockOrigin = -1;
    if constexpr (requires { Record::BlockOrigin; }) blockOrigin = Record::BlockOrigin;
    return {opcode, length, name, std::span<const RecordField>(fields).subspan(1),
            fields.back().Offset + fields.back().Size(), blockOrigin};
  }
}
}  // namespace detail

// The instructions the bytecode knows, in opcode order.
inline constexpr ScriptOpcodeInfo kScriptOpcodeList[] = {
#define DH_SCRIPT_OPCODE_INFO(id, opcode, name, length, record) \
  detail::scriptInstruction<record>(OP_##id, length, #name),
    DH_SCRIPT_INSTRUCTIONS(DH_SCRIPT_OPCODE_INFO)
#undef DH_SCRIPT_OPCODE_INFO
};

inline constexpr size_t kScriptOpcodeCount = std::size(kScriptOpcodeList);
static_assert(kScriptOpcodeCount == 103);

namespace detail {
constexpr bool scriptOpcodesAreUnique() {
  std::array<bool, 256> seen{};
  for (const auto& e : kScriptOpcodeList) {
    if (seen[e.Opcode]) return false;
    seen[e.Opcode] = true;
  }
  return true;
}
static_assert(scriptOpcodesAreUnique(), "two instructions share an opcode");

template <class T, class Column>
constexpr std::array<T, 256> byOpcode(Column column) {
  std::array<T, 256> t{};
  for (const auto& e : kScriptOpcodeList) t[e.Opcode] = column(e);
  return t;
}
}  // namespace detail

// Each instruction's row by opcode; the opcodes the bytecode does not define have an empty row.
inline constexpr std::array<ScriptOpcodeInfo, 256> scriptInstructionInfo =
    detail::byOpcode<ScriptOpcodeInfo>([](const ScriptOpcodeInfo& e) { return e; });
// Length in bytes of each instruction by opcode; 0 = not an instruction. Kept apart from the rows
// because the decoder and the interpreter look it up for every instruction.
inline constexpr std::array<uint8_t, 256> scriptInstructionLength =
    detail::byOpcode<uint8_t>([](const ScriptOpcodeInfo& e) { return e.Length; });
// Name of each instruction by opcode; nullptr = not an instruction.
inline constexpr std::array<const char*, 256> scriptFunctionName =
    detail::byOpcode<const char*>([](const ScriptOpcodeInfo& e) { return e.Name; });

inline constexpr bool IsScriptOpcode(uint8_t opcode) { return scriptInstructionLength[opcode] != 0; }

// The opcode of an instruction name as written in the table ("AotSet" -> 0x2C); none when the
// name is not an instruction. For assemblers and tools.
std::optional<uint8_t> ScriptOpcodeByName(std::string_view name);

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
