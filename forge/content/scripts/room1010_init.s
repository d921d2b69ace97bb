; Gallery, set up once when the room loads.
func init
  DoorAotSet Aot=0 Id=1 X=-6700 Z=-8000 Width=700 Depth=1600 NextX=5600 NextY=0 NextZ=-3500 Stage=0 Room=0 Camera=2
  DoorAotSet Aot=1 Id=1 X=-20000 Z=-7000 Width=700 Depth=1400 NextX=-25200 NextY=0 NextZ=15600 Stage=0 Room=2 Camera=0
  ItemAotSet4P Aot=2 Id=2 X1=-11900 Z1=-7400 X2=-11300 Z2=-7000 X3=-11300 Z3=-6000 X4=-11900 Z4=-5600 ItemId=2 Amount=18 ItemPickedIndex=1 Md1ModelId=0
  ; The switch plate on the gallery: event on thread 2, function 2 of the room script.
  AotSet Aot=4 Id=5 Floor=1 X=-18800 Z=-15000 Width=1000 Depth=1000 Data=2,0,0,2,0,0
  ObjModelSet ObjectIndex=0 Position=-13000,-1520,-6500
  IfStart gate_closed
    CheckBit BitArray=1 BitNumber=0 Value=1
    ScaIdSet Id=25 Flag=0          ; the gate's collision shape
    ObjModelSet ObjectIndex=1 Position=-18300,-2900,-6150
    AotReset Aot=4 Id=0             ; the plate has done its work
  ElseStart gate_done
gate_closed:
    ObjModelSet ObjectIndex=1 Position=-18300,0,-6150
gate_done:
  SceEsprOn Id=7 X=-6200 Y=-2600 Z=-8300
  EvtEnd
