/* The project's one version number: both programs' version resources and manifests take it
   from here, and the README quotes it. */
#pragma once

#define PROJECT_VERSION_MAJOR 1
#define PROJECT_VERSION_MINOR 0
#define PROJECT_VERSION_PATCH 0
#define PROJECT_VERSION_BINARY                                                                     \
    PROJECT_VERSION_MAJOR, PROJECT_VERSION_MINOR, PROJECT_VERSION_PATCH, 0
#define PROJECT_VERSION_TEXT "1.0.0"

#define PROJECT_COMPANY "Les Productions Lu Var\351no Inc."
