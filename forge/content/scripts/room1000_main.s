; Entrance hall, running while the player is in the room.
func spin                  ; thread 0: the gem on the table turns in eighth turns
  WorkSet Component=4 Index=0
  ForStart spin_end Count=65535
    MemberSet MemberIndex=15 Value=0
    Sleep Count=5
    MemberSet MemberIndex=15 Value=512
    Sleep Count=5
    MemberSet MemberIndex=15 Value=1024
    Sleep Count=5
    MemberSet MemberIndex=15 Value=1536
    Sleep Count=5
    MemberSet MemberIndex=15 Value=2048
    Sleep Count=5
    MemberSet MemberIndex=15 Value=2560
    Sleep Count=5
    MemberSet MemberIndex=15 Value=3072
    Sleep Count=5
    MemberSet MemberIndex=15 Value=3584
    Sleep Count=5
  ForEnd
spin_end:
  EvtEnd

func idle                  ; thread 1: nothing to do in this room
  Sleep Count=30
  EvtEnd

func pillars               ; event between the pillars, once per game
  IfStart pillars_done
    CheckBit BitArray=0 BitNumber=1 Value=0
    SetBit BitArray=0 BitNumber=1 Operation=1
    AotReset Aot=3 Id=0    ; at once: while the zone still fires, every frame restarts this event
    Save VarId=3 Value=0
    ForStart count_end Count=3
      Calc Operation=0 VarId=3 Value=1
    ForEnd
count_end:
    Switch VarId=3 switch_end
      Case case_one Value=1
        Break
case_one:
      Case case_three Value=3
        Gosub Event=mark
        Break
case_three:
      Default
        Break
    EndSwitch
switch_end:
    CutChg CameraId=3      ; a close look at the table
    Sleep Count=45
    CutChg CameraId=1
  EndIf
pillars_done:
  EvtEnd

func mark                  ; remembers that the hall's event has been seen
  SetBit BitArray=0 BitNumber=2 Operation=7
  EvtEnd
