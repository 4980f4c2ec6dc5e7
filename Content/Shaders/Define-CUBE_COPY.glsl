#define CUBE_COPY
