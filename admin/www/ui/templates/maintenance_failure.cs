<html>
<head>
<meta name="page" content="maintenance-failure">
</head>
<body class='maintenance'>
<h1><?cs var:localize("maint.title") ?></h1>
<p class='failure' role='alert'><?cs var:localize("maint.failure") ?> <?cs var:localize("maint.failure_more") ?></p>
<p><a href="webadmin?action=config_restore"><?cs var:localize("maint.back") ?></a></p>
</body>
</html>
