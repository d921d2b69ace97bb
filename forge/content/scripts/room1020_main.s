; Study, running while the player is in the room.
func idle0
  Sleep Count=30
  EvtEnd

func idle1                 ; thread 1: counts the seconds spent in the study
  Save VarId=6 Value=0
  ForStart idle1_end Count=65535
    Sleep Count=30
    Calc Operation=0 VarId=6 Value=1
    IfStart tick_done
      Compare VarId=6 Operation=0 Value=3   ; three seconds in: thread 3 turns the book
      EvtExec ThreadNum=3 Event=turn_book
    EndIf
tick_done:
  ForEnd
idle1_end:
  EvtEnd

func trapdoor              ; the floor gives way: the player climbs out by the east door
  WorkSet Component=1 Index=0
  Calc Operation=0 VarId=5 Value=1
  PosSet X=-21000 Y=0 Z=16000
  AotReset Aot=3 Id=5 Data=2,0,0,2,0,0   ; armed again for the next visitor
  EvtEnd

func turn_book             ; started by thread 1: the book on the desk swings round to face the room
  WorkSet Component=4 Index=1
  MemberSet MemberIndex=15 Value=1024
  EvtEnd
