[Defaults]
command.time = 15
command.buffer.time = 1

[Command]
name = "jab"
command = x

[Statedef -1]

[State -1, jab]
type = ChangeState
value = 200
triggerall = command = "jab"
trigger1 = statetype = S
trigger1 = ctrl
