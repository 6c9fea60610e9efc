# Builds one engine program with make and a C++ compiler alone; CMake builds all three programs,
# the tests and the tools. The README's "With make alone" tells more.
#
#   make [EXE=NAME] [ARCH=generic|popcnt|pext] [CXX=COMPILER] [EVALFILE=NET] [-jN]
#
# ARCH: the build for the processor make runs on unless given. EXE: that build's program name
# unless given; a relative name lands beside this file, with .exe added for Windows. EVALFILE: the
# net built into the program, nets/default.nnue unless given. Paths must be free of blanks, quotes
# and backslashes.

ROOT := $(dir $(abspath $(lastword $(MAKEFILE_LIST))))
include $(ROOT)cmake/builds.mk

OBJECT_ROOT := $(ROOT)build-make
empty :=
blank := $(empty) $(empty)

# Only an ARCH given to make counts: some systems set one in the environment for other purposes.
ifeq ($(origin ARCH),environment)
ARCH :=
endif
# The processor's build, told by a small program built with the same compiler. The programs of a
# cross compiler do not run here, and their processor is unknown: they get the build that runs on
# every processor.
CHOOSE_BUILD := $(OBJECT_ROOT)/choose-build
ifeq ($(ARCH),)
ARCH := $(shell mkdir -p '$(OBJECT_ROOT)' && rm -f '$(CHOOSE_BUILD)' '$(CHOOSE_BUILD).exe' && \
          $(CXX) -std=c++20 -O1 -I'$(ROOT)src' '$(ROOT)tools/choose_build.cpp' '$(ROOT)src/platform/cpu.cpp' \
          -o '$(CHOOSE_BUILD)' 2>/dev/null && '$(CHOOSE_BUILD)')
endif
ifeq ($(ARCH),)
ARCH := generic
endif
ifeq ($(filter $(ARCH),generic popcnt pext),)
$(error ARCH=$(ARCH): the builds are generic, popcnt and pext)
endif

TARGET_MACHINE := $(shell $(CXX) -dumpmachine)
WINDOWS := $(strip $(foreach word,mingw cygwin windows,$(findstring $(word),$(TARGET_MACHINE))))
LINUX := $(findstring linux,$(TARGET_MACHINE))

EXE ?= $(PROGRAM_$(ARCH))
EXE_FILE := $(EXE)$(if $(WINDOWS),$(if $(filter %.exe,$(EXE)),,.exe))
EXE_PATH := $(if $(filter /%,$(EXE_FILE))$(findstring :,$(EXE_FILE)),$(EXE_FILE),$(ROOT)$(EXE_FILE))

EVALFILE ?= $(ROOT)nets/default.nnue
NET_FILE := $(abspath $(EVALFILE))
ifneq ($(words $(ROOT) $(EXE_PATH) $(NET_FILE)),3)
$(error blanks in a path: the directory, EXE and EVALFILE must be without)
endif
ifneq ($(findstring ',$(EXE_PATH)$(NET_FILE))$(findstring ",$(EXE_PATH)$(NET_FILE))$(findstring \,$(EXE_PATH)$(NET_FILE)),)
$(error quotes or backslashes in EXE or EVALFILE: write paths with forward slashes)
endif
ifeq ($(wildcard $(NET_FILE)),)
$(error EVALFILE=$(EVALFILE): no such file)
endif

# The flags of the CMake release build, so that both make the same program.
BUILD_FLAGS := -std=c++20 $(FLAGS_release) -flto=auto -Wall -Wextra -I$(ROOT)src \
               $(FLAGS_$(ARCH)) $(if $(WINDOWS),$(FLAGS_windows))
LINK_FLAGS := $(if $(WINDOWS),$(LINK_FLAGS_windows),-pthread $(if $(LINUX),$(LINK_FLAGS_linux)))

# One folder of objects for each build and compiler; the net's object is named after its file.
OBJECT_DIR := $(OBJECT_ROOT)/$(ARCH)-$(subst $(blank),_,$(notdir $(CXX)))
SOURCES := $(filter-out %/built_in_net.cpp,$(wildcard $(ROOT)src/*/*.cpp $(ROOT)src/*/*/*.cpp $(ROOT)src/*/*/*/*.cpp))
OBJECTS := $(patsubst $(ROOT)%.cpp,$(OBJECT_DIR)/%.o,$(SOURCES))
NET_OBJECT := $(OBJECT_DIR)/net/$(subst :,_,$(subst /,_,$(NET_FILE))).o
BUILD_DESCRIPTION := $(ROOT)Makefile $(ROOT)cmake/builds.mk

.DEFAULT_GOAL := $(EXE_PATH)
.PHONY: clean

# The link runs the link-time optimisation in as many jobs as make was given.
$(EXE_PATH): $(OBJECTS) $(NET_OBJECT)
	@mkdir -p '$(@D)'
	+$(CXX) $(BUILD_FLAGS) $(OBJECTS) $(NET_OBJECT) -o '$@' $(LINK_FLAGS)

$(OBJECT_DIR)/%.o: $(ROOT)%.cpp $(BUILD_DESCRIPTION)
	@mkdir -p '$(@D)'
	$(CXX) $(BUILD_FLAGS) -MMD -MP -c '$<' -o '$@'

$(OBJECT_DIR)/src/eval/nnue/net_kernels_avx512.o: BUILD_FLAGS += $(FLAGS_avx512_kernels)

# The net's bytes go in as the assembler reads them, outside the link-time optimisation.
$(NET_OBJECT): $(ROOT)src/eval/nnue/built_in_net.cpp $(NET_FILE) $(BUILD_DESCRIPTION)
	@mkdir -p '$(@D)'
	$(CXX) $(BUILD_FLAGS) -fno-lto -DMORVANE_NET_FILE='"$(NET_FILE)"' -c '$<' -o '$@'

clean:
	rm -rf '$(OBJECT_ROOT)'

-include $(OBJECTS:.o=.d)
