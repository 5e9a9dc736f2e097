/* A filter's side of an import: each scene describes one picture to a binding context that a
 * host has attached to a driver, from BEGIN METAFILE to END METAFILE. */
#ifndef METAINK_EXAMPLE_SCENES_FILTER_H
#define METAINK_EXAMPLE_SCENES_FILTER_H

#include "metaink/binding.h"

typedef void (*Scene)(BindingContext* ctx);

typedef struct NamedScene {
  const char* name; /* the gallery's file name, without extension */
  Scene draw;
} NamedScene;

/* The scenes, ending in an entry whose name is null. */
extern const NamedScene kScenes[];

/* The 3-D scenes (scenes_3d.c). */
void scene_solids(BindingContext* ctx);
void scene_surface(BindingContext* ctx);

/* The profile lines ("Key=value\n" each) that the scene of that name asks the host for, or
 * null. */
const char* scene_settings(const char* name);

#endif
