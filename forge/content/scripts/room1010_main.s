; Gallery, running while the player is in the room.
func idle0
  Sleep Count=30
  EvtEnd

func idle1
  Sleep Count=30
  EvtEnd

func plate                 ; the switch plate raises the gate, once
  IfStart plate_done
    CheckBit BitArray=1 BitNumber=0 Value=0
    SetBit BitArray=1 BitNumber=0 Operation=1
    AotReset Aot=4 Id=0    ; at once: while the plate still fires, every frame restarts this event
    CutChg CameraId=3
    Sleep Count=20
    ScaIdSet Id=25 Flag=0
    ObjModelSet ObjectIndex=1 Position=-18300,-2900,-6150
    Sleep Count=40
    CutChg CameraId=1
  EndIf
plate_done:
  EvtEnd
