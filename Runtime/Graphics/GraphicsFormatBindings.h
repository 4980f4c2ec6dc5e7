#pragma once
// The internal calls of VuzadEngine.Experimental.Rendering.GraphicsFormatUtility that the format
// tables answer. Added at start-up; adding them again does nothing.
void AddGraphicsFormatBindings();
