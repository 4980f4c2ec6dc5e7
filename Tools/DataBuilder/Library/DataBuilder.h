#pragma once
// The data builder: turns the authored content folder into the player's data folder.
//
// The content folder holds "Settings.json", whose "objects" are the project-wide managers (one
// object per manager class), and the scenes that the BuildSettings object's "scenes" field lists
// (paths of scene files relative to the content folder, in build order). A scene file's "objects"
// become scene i's "level<i>", its "assets" that scene's "sharedassets<i>.assets". Objects come
// from the type registry by class name, take their defaults and then the authored fields (see
// AuthoredValues.h); references name objects of the same content file by id.
//
// Every object gets its file identity before anything is written: managers path ID slot + 1 in
// "globalgamemanagers", a scene's objects path IDs 1, 2, ... in order, its assets 2, 3, ... after
// the preload data (path ID 1) that lists them. The managers' assets "globalgamemanagers.assets"
// hold the preload data (path ID 1) and, when the settings hold a MonoManager, a MonoScript for
// every script class of the assemblies it lists (the managed runtime runs over the assembly
// folder for that), all on the preload list and in the manager's script list. The managers always
// include the RuntimeInitializeOnLoadManager, which the builder fills with the listed assemblies'
// initialize-on-load methods (InitializeOnLoadMethods.h); the settings do not author it.
// The settings' "resources" list goes into "resources.assets" (path IDs 1, 2, ... in order); each
// of its objects with a "path" is a Resources asset, which the always-written ResourceManager
// (slot 12, path ID 13) lists under its path lowered, in authored order, with every object it
// reaches. The built-in resource file "vuzad default resources" holds an object at each built-in
// row's local identifier whose class the builder makes (the script assets, the content's
// built-in shaders, the default font, and the images of the content's "BuiltinImages" folder,
// see BuiltinImages.h; with resource files their pixels lie in "<file>.resS" beside it). A scene's "MonoBehaviour" objects run the script their "script" names; their
// fields are authored through the tree the script's class gives. An entry of a scene's "assets" or
// of the "resources" that names a picture (PictureContent.h) becomes its Texture2D and, with sprite
// settings, its Sprite "<id>/Sprite" at the next path ID (under the same Resources path); the
// sprites of one atlas name in one file are packed into the SpriteAtlas "Atlas/<name>" and its page
// texture "Atlas/<name>/Page", after the file's authored objects. The engine's binary
// transfer then writes each object with references as file references, into serialized files
// (format 17, with type trees). The files go into the output folder as they are, or packed into
// the archive "data.vuzad3d"; the assemblies a MonoManager lists go into the data's "Managed"
// folder beside them (unless the assembly folder is that one). Equal content gives identical bytes.
#include "Runtime/Core/Containers/String.h"

struct DataBuildOptions
{
    core::string contentFolder;
    core::string outputFolder;
    // The folder of the managed assemblies that a MonoManager in the settings lists; empty for
    // the data folder's "Managed".
    core::string assemblyFolder;
    // Pack the files into "data.vuzad3d" instead of writing them one by one.
    bool archive = false;
    // Write the built-in images' pixels into a resource file "<file>.resS" beside the serialized
    // file holding them (always loose, also beside an archive), the textures naming their range.
    bool resourceFiles = false;
};

// Runs on the started builder engine (BuilderEngine.h). False after an error report naming the
// content file, the object and the field; no output file is then written or changed.
bool BuildPlayerData(const DataBuildOptions& options);
