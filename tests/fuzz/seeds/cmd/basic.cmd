; moves
[Defaults]
command.time = 15
command.buffer.time = 1

[Remap]
x = x
y = Y

[Command]
name = "QCF_x"
command = ~D, DF, F, x
time = 20

[Command]
name = "dash"
command = F, F
buffer.time = 5

[Command]
name = "recovery"
command = x+y

[Command]
name = "hold"
command = /$B, ~30a, >~$D

[Statedef -1]

[State -1, x]
type = ChangeState
value = 200
triggerall = command = "QCF_x"
