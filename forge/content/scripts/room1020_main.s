; Study, running while the player is in the room.
func idle0
  Sleep Count=30
  EvtEnd

func idle1
  Sleep Count=30
  EvtEnd

func trapdoor              ; the floor gives way: the player climbs out by the east door
  WorkSet Component=1 Index=0
  Calc Operation=0 VarId=5 Value=1
  PosSet X=-21000 Y=0 Z=16000
  AotReset Aot=3 Id=5 Data=2,0,0,2,0,0   ; armed again for the next visitor
  EvtEnd
