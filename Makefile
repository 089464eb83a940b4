# The two set-up commands: `make run` and `make test`. Both install what is
# missing, build, and then run the system or its tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test run fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	@scripts/run.sh $(BUILD)

# The fuzzing harnesses of fuzz/, each for FUZZ_TIME seconds, FUZZ_JOBS at once.
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 4
fuzz: deps
	@scripts/fuzz.sh $(FUZZ_TIME) $(FUZZ_JOBS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
