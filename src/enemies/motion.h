// Motion, wrapping and materialisation of every object.
#pragma once

void move_objects();
