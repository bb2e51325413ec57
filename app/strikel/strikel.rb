# Builds the agent's scene. The agent runs this once at start-up, before it
# reads its command line. A copy in ~/.vornhal/strikel.rb takes precedence.

# Errors to standard error; debug lines nowhere. To follow the agent's
# reasoning line by line, use instead:  log 'stderr', :debug, :error
log 'stderr', :error

# The link and the world model must exist before the behaviour, which looks
# them up when it is linked into the tree.
new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
new 'KickNRun', '/sys/Behavior'
