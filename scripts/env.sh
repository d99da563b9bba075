# Environment that keeps test runs headless, quiet and deterministic.
export GSETTINGS_BACKEND=memory
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=x11
export SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
export NO_AT_BRIDGE=1
