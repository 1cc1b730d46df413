# Every third-party library comes from Debian's packages (see ./dev setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(glm REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(simdjson REQUIRED)
find_package(pugixml REQUIRED)
find_package(SQLite3 REQUIRED)
# terrace-service: PostgreSQL's client library and Boost (Asio, Beast; header-only).
find_package(PostgreSQL REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

# Debian builds cpp-httplib as a library; its compile definitions must match the ABI.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(fmt REQUIRED)

# Rendering, text, images and audio.
find_package(SDL2 REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(libjpeg-turbo REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

# ---- Physics: Bullet (engine/physics) ----
# CMake's own FindBullet; Debian's config file gives relative paths. No imported target,
# so one interface target carries the include dir (as system headers) and the libraries.
find_package(Bullet REQUIRED)
add_library(terrace_bullet INTERFACE)
target_include_directories(terrace_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(terrace_bullet INTERFACE ${BULLET_LIBRARIES})

# Asset bundles: libzip through pkg-config (its CMake config fails without the zip tools).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

# Face tracking: camera frames and the face detector (OpenCV's CMake targets give its
# headers as system headers; its plain pkg-config flags warn under C++20).
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs videoio dnn calib3d)
# Facial landmarks: dlib's shape predictor (Debian's libdlib-dev, with LAPACK and BLAS).
find_package(dlib REQUIRED)
