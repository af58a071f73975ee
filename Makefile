# Narvo: `make run` plays against the local reference back end (`make run CLUSTER=3`: against
# three back ends on one PostgreSQL behind HAProxy), `make cluster` starts that cluster alone
# (CLUSTER back ends, default 3) until Ctrl-C, `make test` runs every test, `make package` builds
# the Debian packages into build/packages.
BUILD_DIR ?= build
CLUSTER   ?=
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
CCACHE    := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
CMAKE_FLAGS += -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
endif
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run cluster test package bench fuzz clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) $(GENERATOR) $(CMAKE_FLAGS); \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
ifeq ($(CLUSTER),)
	bash scripts/run-local $(ARGS)
else
	bash scripts/run-cluster $(CLUSTER) --client $(ARGS:%=--client-arg %)
endif

cluster: build
	bash scripts/run-cluster $(or $(CLUSTER),3)

test: build
	bash scripts/check-format
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: build
	cd $(BUILD_DIR) && cpack --config CPackConfig.cmake -B $(abspath $(BUILD_DIR))/packages

bench: build
	bash scripts/run-bench $(BUILD_DIR)

fuzz: deps
	bash scripts/run-fuzz

clean:
	rm -rf $(BUILD_DIR)
