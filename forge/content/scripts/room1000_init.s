; Entrance hall, set up once when the room loads.
func init
  ; West door to the gallery, east-facing arrival just inside the gallery's east door.
  DoorAotSet Aot=0 Id=1 X=4000 Z=-4400 Width=700 Depth=1800 NextX=-7800 NextY=0 NextZ=-7200 NextDir=2048 Stage=0 Room=1 Camera=0
  ; North door to the study, a trapezoid in front of the door frame.
  DoorAotSet4P Aot=1 Id=1 X1=15900 Z1=-10000 X2=17700 Z2=-10000 X3=17500 Z3=-9300 X4=16100 Z4=-9300 NextX=-19500 NextY=0 NextZ=19800 NextDir=2048 Stage=0 Room=2 Camera=1
  ; The emerald on the table (item model 0) is taken from the table's east side (Enter).
  ItemAotSet Aot=2 Id=2 X=9000 Z=-3100 Width=600 Depth=1200 ItemId=3 Amount=1 ItemPickedIndex=0 Md1ModelId=0
  ; Between the pillars: an event on thread 2, function 2 of the room script.
  AotSet Aot=3 Id=5 X=10500 Z=-4200 Width=1500 Depth=2400 Data=2,0,0,2,0,0
  ; Things to look at (Enter): the message index is the first data byte.
  AotSet Aot=4 Id=4 X=13100 Z=-10000 Width=1600 Depth=1200 Data=0,0,0,0,0,0   ; the portrait
  AotSet Aot=5 Id=4 X=7100 Z=-1900 Width=1800 Depth=800 Data=1,0,0,0,0,0      ; the candle, from the table's south side
  AotSet Aot=6 Id=4 X=20100 Z=-2300 Width=600 Depth=1600 Data=2,0,0,0,0,0     ; the umbrella stand
  ObjModelSet ObjectIndex=0 Position=8000,-780,-2500
  ObjModelSet ObjectIndex=1 Position=20000,0,-8000 Direction=0,700,0
  SceEsprOn Id=7 X=7600 Y=-1020 Z=-2700
  SceEsprOn Id=7 X=4150 Y=-2600 Z=-4925
  SceEsprOn Id=7 X=15375 Y=-2600 Z=-9850
  ; The hall's draught: program 2 of the sound bank (after the two footstep programs), looping.
  SceBgmControl Id=2 Operation=1 LeftVolume=100 RightVolume=100
  EvtEnd
