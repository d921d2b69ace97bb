; Gallery, running while the player is in the room.
func idle0
  Sleep Count=30
  EvtEnd

func idle1
  Sleep Count=30
  EvtEnd

func plate                 ; the switch plate raises the gate, once, and only for the study's key
  IfStart plate_done
    CheckBit BitArray=1 BitNumber=0 Value=0
    IfStart no_key
      CheckBit BitArray=8 BitNumber=2 Value=1   ; the brass key was picked up (the study's item zone)
      SetBit BitArray=1 BitNumber=0 Operation=1
      AotReset Aot=4 Id=0    ; disabled first: a firing zone restarts this thread
      AotReset Aot=3 Id=0    ; nothing left to say about a closed gate
      CutChg CameraId=3
      Sleep Count=20
      SeOn Program=3 Volume=120 X=-18300 Y=-1500 Z=-6150   ; the gate grinds up (program 3: the gate)
      ScaIdSet Id=25 Flag=0
      ObjModelSet ObjectIndex=1 Position=-18300,-2900,-6150
      Sleep Count=40
      CutChg CameraId=1
      MessageOn Message=3
    ElseStart key_done
no_key:
      ; Without the key the plate only says so, once a visit (the init script re-arms the bit),
      ; and stays armed for when the key is found.
      IfStart told
        CheckBit BitArray=1 BitNumber=1 Value=0
        SetBit BitArray=1 BitNumber=1 Operation=1
        MessageOn Message=2
      EndIf
told:
key_done:
  EndIf
plate_done:
  EvtEnd

func through_gate          ; inside the raised gate: the study beyond it holds the ending
  IfStart through_done
    CheckBit BitArray=1 BitNumber=0 Value=1
    SetBit BitArray=1 BitNumber=2 Operation=1
  EndIf
through_done:
  EvtEnd
