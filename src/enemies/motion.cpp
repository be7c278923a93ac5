// Placeholder: filled in by the work that brings this room.
#include "enemies/motion.h"

void move_objects() {}
